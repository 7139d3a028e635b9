#include "app/library/SongLibraryHelper.h"

#include "app/library/VRLApplicationPaths.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JsonString.h"
#include "platform/services/InternalErrorReport.h"

#include <picojson.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace
{

// Indices of the internal-error table.
constexpr int kErrorCacheRead = 3;
constexpr int kErrorCacheParse = 4;

// A cache of 10,000 songs is a few megabytes; anything far larger is not ours.
constexpr off_t kMaxCacheBytes = off_t{256} << 20;
// Nesting allowed inside values the reader skips (our own documents nest three levels deep).
constexpr int kMaxSkippedDepth = 64;

// ---------------------------------------------------------------------------------------------------------
// Reading: picojson's parser drives the contexts below, which build the records directly and check every
// value's type. A value of the wrong type counts as missing.

using Input = picojson::input<const char*>;

// One scalar value: what a song object's key holds.
struct Scalar {
    enum Kind { Missing, Null, Bool, Number, String, Composite } kind = Missing;
    bool boolean = false;
    double number = 0.0;
    std::string text;
};

struct ParseState {
    bool nonFinite = false; // a number too large for a double (1e400)
};

// Skips any value, failing (as a syntax error) when it nests deeper than allowed.
class SkipContext
{
public:
    SkipContext(ParseState& state, int depth) : state(state), depth(depth) {}
    bool set_null() { return true; }
    bool set_bool(bool) { return true; }
    bool set_int64(int64_t) { return true; }
    bool set_number(double f)
    {
        if (!std::isfinite(f))
            state.nonFinite = true;
        return true;
    }
    bool parse_string(Input& in)
    {
        picojson::null_parse_context::dummy_str ignored;
        return picojson::_parse_string(ignored, in);
    }
    bool parse_array_start() { return depth > 0; }
    bool parse_array_item(Input& in, size_t)
    {
        SkipContext inner(state, depth - 1);
        return picojson::_parse(inner, in);
    }
    bool parse_array_stop(size_t) { return true; }
    bool parse_object_start() { return depth > 0; }
    bool parse_object_item(Input& in, const std::string&)
    {
        SkipContext inner(state, depth - 1);
        return picojson::_parse(inner, in);
    }
    bool parse_object_stop() { return true; }

protected:
    ParseState& state;
    int depth;
};

// Reads one value into a Scalar; arrays and objects are skipped and marked Composite.
class ScalarContext : public SkipContext
{
public:
    ScalarContext(ParseState& state, Scalar& out) : SkipContext(state, kMaxSkippedDepth), out(out) {}
    bool set_null()
    {
        out.kind = Scalar::Null;
        return true;
    }
    bool set_bool(bool b)
    {
        out.kind = Scalar::Bool;
        out.boolean = b;
        return true;
    }
    bool set_int64(int64_t i)
    {
        out.kind = Scalar::Number;
        out.number = static_cast<double>(i);
        return true;
    }
    bool set_number(double f)
    {
        SkipContext::set_number(f);
        out.kind = Scalar::Number;
        out.number = std::isfinite(f) ? f : 0.0;
        return true;
    }
    bool parse_string(Input& in)
    {
        out.kind = Scalar::String;
        return picojson::_parse_string(out.text, in);
    }
    bool parse_array_start()
    {
        out.kind = Scalar::Composite;
        return SkipContext::parse_array_start();
    }
    bool parse_object_start()
    {
        out.kind = Scalar::Composite;
        return SkipContext::parse_object_start();
    }

private:
    Scalar& out;
};

// Rounded to the nearest integer (halves away from zero) and limited to the signed 32-bit range.
int32_t roundToInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double rounded = std::round(value);
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

// Leading white space skipped, then decimal digits up to the first other character; 0 without digits.
// Digits beyond the 64-bit range saturate.
uint64_t parseIdentifier(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\f' || text[i] == '\v'))
        ++i;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::numeric_limits<uint64_t>::max();
        value = value * 10 + digit;
    }
    return value;
}

// The keys of a song object, in byte order (the order the writer uses).
enum SongKey {
    kAlbumArtist,
    kAlbumTitle,
    kArtist,
    kBitDepth,
    kBitRate,
    kCompilation,
    kComposer,
    kDiscNumber,
    kFilePath,
    kFormat,
    kGenre,
    kIdentifier,
    kIsLossless,
    kPlaybackDuration,
    kSampleRate,
    kSortAlbumArtist,
    kSortAlbumTitle,
    kSortArtist,
    kSortComposer,
    kSortTitle,
    kTitle,
    kTrackNumber,
    kYear,
    kSongKeyCount
};

constexpr std::array<std::string_view, kSongKeyCount> kSongKeyNames = {
    "albumArtist",     "albumTitle",     "artist",     "bitDepth",         "bitRate",
    "compilation",     "composer",       "discNumber", "filePath",         "format",
    "genre",           "identifier",     "isLossless", "playbackDuration", "sampleRate",
    "sortAlbumArtist", "sortAlbumTitle", "sortArtist", "sortComposer",     "sortTitle",
    "title",           "trackNumber",    "year"};

std::optional<SongKey> songKeyOf(const std::string& name)
{
    for (size_t i = 0; i < kSongKeyNames.size(); ++i)
        if (kSongKeyNames[i] == name)
            return static_cast<SongKey>(i);
    return std::nullopt;
}

// The value of a song key onto the record; a value of the wrong type leaves the record's default.
void applySongValue(SongProperty& song, SongKey key, const Scalar& value)
{
    const bool isText = value.kind == Scalar::String;
    const bool isNumber = value.kind == Scalar::Number;
    const bool isBool = value.kind == Scalar::Bool;
    // Counts and rates are never negative; a negative value in a damaged file reads as 0.
    const auto unsignedValue = [&] { return static_cast<uint64_t>(std::max<int32_t>(0, roundToInt32(value.number))); };
    switch (key) {
    case kAlbumArtist:
        if (isText)
            song.setAlbumArtist(value.text);
        break;
    case kAlbumTitle:
        if (isText)
            song.setAlbumTitle(value.text);
        break;
    case kArtist:
        if (isText)
            song.setArtist(value.text);
        break;
    case kBitDepth:
        if (isNumber)
            song.setBitDepth(unsignedValue());
        break;
    case kBitRate:
        if (isNumber)
            song.setBitRate(unsignedValue());
        break;
    case kCompilation:
        if (isBool)
            song.setCompilation(value.boolean);
        break;
    case kComposer:
        if (isText)
            song.setComposer(value.text);
        break;
    case kDiscNumber:
        if (isNumber)
            song.setDiscNumber(roundToInt32(value.number));
        break;
    case kFilePath:
        if (isText)
            song.setFilePath(value.text);
        break;
    case kFormat:
        if (isText)
            song.setFormat(value.text);
        break;
    case kGenre:
        if (isText)
            song.setGenre(value.text);
        break;
    case kIdentifier:
        // 0 (no digits) makes the record keep the identifier it drew when it was made.
        if (isText)
            song.setIdentifier(parseIdentifier(value.text));
        break;
    case kIsLossless:
        if (isBool)
            song.setIsLossless(value.boolean);
        break;
    case kPlaybackDuration:
        if (isNumber)
            song.setPlaybackDuration(value.number);
        break;
    case kSampleRate:
        if (isNumber)
            song.setSampleRate(unsignedValue());
        break;
    case kSortAlbumArtist:
        if (isText)
            song.setSortAlbumArtist(value.text);
        break;
    case kSortAlbumTitle:
        if (isText)
            song.setSortAlbumTitle(value.text);
        break;
    case kSortArtist:
        if (isText)
            song.setSortArtist(value.text);
        break;
    case kSortComposer:
        if (isText)
            song.setSortComposer(value.text);
        break;
    case kSortTitle:
        if (isText)
            song.setSortTitle(value.text);
        break;
    case kTitle:
        if (isText)
            song.setTitle(value.text);
        break;
    case kTrackNumber:
        if (isNumber)
            song.setTrackNumber(roundToInt32(value.number));
        break;
    case kYear:
        if (isNumber)
            song.setYear(roundToInt32(value.number));
        break;
    case kSongKeyCount:
        break;
    }
}

// One element of "library": a song object. Anything else is skipped and adds no record.
class SongContext : public SkipContext
{
public:
    SongContext(ParseState& state, SongArray& out) : SkipContext(state, kMaxSkippedDepth), out(out) {}
    bool parse_object_start()
    {
        song = std::make_shared<SongProperty>();
        // The missing texts of a cached record read as empty, the optional ones included.
        song->setFilePath(std::string());
        song->setSortComposer(std::string());
        return true;
    }
    bool parse_object_item(Input& in, const std::string& key)
    {
        const std::optional<SongKey> songKey = songKeyOf(key);
        if (!songKey)
            return SkipContext::parse_object_item(in, key);
        Scalar value;
        ScalarContext scalar(state, value);
        if (!picojson::_parse(scalar, in))
            return false;
        applySongValue(*song, *songKey, value);
        return true;
    }
    bool parse_object_stop()
    {
        out.push_back(std::move(song));
        return true;
    }

private:
    SongArray& out;
    SongPropertyPtr song;
};

// The "library" array.
class LibraryContext : public SkipContext
{
public:
    LibraryContext(ParseState& state, SongArray& out, bool& isArray)
        : SkipContext(state, kMaxSkippedDepth), out(out), isArray(isArray)
    {
    }
    bool parse_array_start()
    {
        isArray = true;
        out.clear();
        return true;
    }
    bool parse_array_item(Input& in, size_t)
    {
        SongContext element(state, out);
        return picojson::_parse(element, in);
    }

private:
    SongArray& out;
    bool& isArray;
};

// The root object: "library" and "version"; other keys and other roots are skipped.
struct Document {
    SongArray songs;
    bool hasLibrary = false;
    bool libraryIsArray = false;
    std::optional<double> version;
};

class RootContext : public SkipContext
{
public:
    RootContext(ParseState& state, Document& document) : SkipContext(state, kMaxSkippedDepth), document(document) {}
    bool parse_object_start() { return true; }
    bool parse_object_item(Input& in, const std::string& key)
    {
        if (key == "library") {
            document.hasLibrary = true;
            document.libraryIsArray = false;
            LibraryContext library(state, document.songs, document.libraryIsArray);
            return picojson::_parse(library, in);
        }
        if (key == "version") {
            Scalar value;
            ScalarContext scalar(state, value);
            if (!picojson::_parse(scalar, in))
                return false;
            document.version = value.kind == Scalar::Number ? std::optional<double>(value.number) : std::nullopt;
            return true;
        }
        return SkipContext::parse_object_item(in, key);
    }

private:
    Document& document;
};

enum class ReadResult { Ok, Missing, Unreadable };

// The whole file, bounded by a sane size; Missing when nothing is at the path.
ReadResult readWholeFile(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat info {
    };
    ReadResult result = ReadResult::Unreadable;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxCacheBytes) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        result = ReadResult::Ok;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Shorter than stated: the file changed while it was read; take what is there.
                if (n < 0)
                    result = ReadResult::Unreadable;
                break;
            }
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return result;
}

// Keeps a damaged file for inspection instead of letting the next save replace it.
void setAside(const std::string& path)
{
    ::rename(path.c_str(), SongLibraryHelper::damagedPath(path).c_str());
}

// ---------------------------------------------------------------------------------------------------------
// Writing.

void appendNumber(std::string& out, double value)
{
    // "%f" in the C locale, whatever the process locale is; a value that is no number is written as 0.
    if (!std::isfinite(value))
        value = 0.0;
    char buffer[400];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    out.append(buffer, r.ptr);
}

void appendString(std::string& out, std::string_view text)
{
    platform::appendJsonString(out, text, platform::JsonSolidus::Escaped);
}

// Members are written in the order of the calls, which follow the byte order of the keys.
class ObjectWriter
{
public:
    explicit ObjectWriter(std::string& out) : out(out) { out.push_back('{'); }
    ~ObjectWriter() { out.push_back('}'); }
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    std::string& key(std::string_view name)
    {
        if (!first)
            out.push_back(',');
        first = false;
        appendString(out, name);
        out.push_back(':');
        return out;
    }
    void text(std::string_view name, std::string_view value) { appendString(key(name), value); }
    void number(std::string_view name, double value) { appendNumber(key(name), value); }
    void boolean(std::string_view name, bool value) { key(name).append(value ? "true" : "false"); }

private:
    std::string& out;
    bool first = true;
};

void appendSong(std::string& out, const SongProperty& song)
{
    ObjectWriter object(out);
    object.text("albumArtist", song.albumArtist());
    object.text("albumTitle", song.albumTitle());
    object.text("artist", song.artist());
    object.number("bitDepth", static_cast<double>(song.bitDepth()));
    object.number("bitRate", static_cast<double>(song.bitRate()));
    object.boolean("compilation", song.compilation());
    object.text("composer", song.composer());
    object.number("discNumber", static_cast<double>(song.discNumber()));
    object.text("filePath", song.filePath().value_or(std::string()));
    object.text("format", song.format());
    object.text("genre", song.genre());
    object.text("identifier", std::to_string(song.identifier()));
    object.boolean("isLossless", song.isLossless());
    object.number("playbackDuration", song.playbackDuration());
    object.number("sampleRate", static_cast<double>(song.sampleRate()));
    object.text("sortAlbumArtist", song.sortAlbumArtist());
    object.text("sortAlbumTitle", song.sortAlbumTitle());
    object.text("sortArtist", song.sortArtist());
    object.text("sortComposer", song.sortComposer().value_or(std::string()));
    object.text("sortTitle", song.sortTitle());
    object.text("title", song.title());
    object.number("trackNumber", static_cast<double>(song.trackNumber()));
    object.number("year", static_cast<double>(song.year()));
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string SongLibraryHelper::pathForEntity(const std::string& name)
{
    const std::string hidden = VRLApplicationPaths::hiddenDataDirectory();
    if (hidden.empty())
        return {};
    return hidden + "/" + cacheFolderName + "/" + name + "." + cacheFileExtension;
}

SongArray SongLibraryHelper::loadEntityWithName(const std::string& name)
{
    const std::string path = pathForEntity(name);
    if (path.empty())
        return {};
    return loadEntityAtPath(path);
}

bool SongLibraryHelper::saveEntity(const SongArray& songs, const std::string& name)
{
    const std::string path = pathForEntity(name);
    if (path.empty())
        return false;
    VRLApplicationPaths::ensureDirectory(folderOf(path));
    return saveEntityAtPath(songs, path);
}

SongArray SongLibraryHelper::loadEntityAtPath(const std::string& path)
{
    try {
        std::string bytes;
        switch (readWholeFile(path, bytes)) {
        case ReadResult::Missing:
            return {};
        case ReadResult::Unreadable:
            reportInternalErrorOnce(kErrorCacheRead);
            return {};
        case ReadResult::Ok:
            break;
        }

        Document document;
        ParseState state;
        RootContext root(state, document);
        picojson::input<const char*> in(bytes.data(), bytes.data() + bytes.size());
        // One value from the start; white space before it is allowed, whatever follows it is ignored.
        const bool parsed = picojson::_parse(root, in);
        // A library that is present but not an array is no document this program writes.
        const bool damaged = !parsed || state.nonFinite ||
                             (document.hasLibrary && !document.libraryIsArray && document.version.has_value() &&
                              roundToInt32(*document.version) == 1);
        if (damaged) {
            setAside(path);
            reportInternalErrorOnce(kErrorCacheParse);
            return {};
        }
        if (!document.version.has_value() || roundToInt32(*document.version) != 1)
            return {};
        return std::move(document.songs);
    } catch (...) {
        // Out of memory while building the records: start empty.
        return {};
    }
}

std::string SongLibraryHelper::serialize(const SongArray& songs)
{
    std::string out;
    out.reserve(64 + songs.size() * 640);
    {
        ObjectWriter root(out);
        std::string& library = root.key("library");
        library.push_back('[');
        bool first = true;
        for (const SongPropertyPtr& song : songs) {
            if (song == nullptr)
                continue;
            if (!first)
                library.push_back(',');
            first = false;
            appendSong(library, *song);
        }
        library.push_back(']');
        root.number("version", 1.0);
    }
    return out;
}

bool SongLibraryHelper::saveEntityAtPath(const SongArray& songs, const std::string& path)
{
    std::string bytes;
    try {
        bytes = serialize(songs);
    } catch (...) {
        return false;
    }
    return platform::writeFileAtomically(path, bytes);
}
