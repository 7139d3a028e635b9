#include "app/library/HighResolutionSongLibrary.h"

#include "app/library/DocumentsRelativePath.h"
#include "app/library/SongLibraryHelper.h"
#include "app/library/StringArticle.h"
#include "app/library/VRLApplicationPaths.h"
#include "app/library/VRLArtworkRetriever.h"
#include "app/library/VRLDocumentsFileMonitor.h"

#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "engine/foundation/song/TrackInfo.h"
#include "engine/foundation/util/FormatHelpers.h"
#include "platform/dispatch/CallGate.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/text/StringCompare.h"
#include "platform/text/StringTransform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <unordered_map>

namespace
{

std::string utf8Of(const juce::String& text)
{
    return text.toStdString();
}

// A tag text read as a whole decimal number (blanks around it allowed, an optional sign, digits, an optional
// fraction that is dropped), limited to the signed 32-bit range; nullopt for anything else.
std::optional<int64_t> numberFromField(const std::string& text)
{
    size_t i = 0;
    const auto blank = [&](size_t k) { return text[k] == ' ' || text[k] == '\t'; };
    while (i < text.size() && blank(i))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t digitsStart = i;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 40);
    if (i == digitsStart)
        return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
    }
    while (i < text.size() && blank(i))
        ++i;
    if (i != text.size())
        return std::nullopt;
    value = negative ? -value : value;
    return std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

// The file's name without its extension, from a path relative to Documents.
std::string titleFromPath(const std::string& relative)
{
    const size_t slash = relative.find_last_of('/');
    std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

// A finite, non-negative value, else 0.
double finiteOrZero(double value)
{
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

// One file read into a new record; null when no reader opens it.
SongPropertyPtr readSong(const std::string& documents, const std::string& relative)
{
    const std::string absolute = DocumentsRelativePath::join(documents, relative);
    if (absolute.empty())
        return nullptr;
    const std::wstring widePath = juce::String::fromUTF8(absolute.c_str()).toWideCharPointer();
    std::unique_ptr<CAudioFileReadBase> reader(createAudioFileRead(widePath));
    if (reader == nullptr)
        return nullptr;
    const Melvane::TrackInfo info(*reader);
    reader.reset();

    auto song = std::make_shared<SongProperty>();
    song->setCategory(2);
    song->setFilePath(relative);
    song->setArtworkPath(utf8Of(info.filePath));
    std::string title = utf8Of(info.getField(Melvane::kFieldTitle));
    song->setTitle(title.empty() ? titleFromPath(relative) : std::move(title));
    song->setSortTitle(utf8Of(info.getField(Melvane::kFieldSortTitle)));
    song->setArtist(utf8Of(info.getField(Melvane::kFieldArtist)));
    song->setSortArtist(utf8Of(info.getField(Melvane::kFieldSortArtist)));
    song->setAlbumTitle(utf8Of(info.getField(Melvane::kFieldAlbum)));
    song->setSortAlbumTitle(utf8Of(info.getField(Melvane::kFieldSortAlbum)));
    song->setAlbumArtist(utf8Of(info.getField(Melvane::kFieldAlbumArtist)));
    song->setSortAlbumArtist(utf8Of(info.getField(Melvane::kFieldSortAlbumArtist)));
    song->setCompilation(info.getField(Melvane::kFieldCompilation) == "1");
    song->setPlaybackDuration(finiteOrZero(info.getLengthSeconds()));
    if (const auto disc = numberFromField(utf8Of(info.getField(Melvane::kFieldDiscNumber))))
        song->setDiscNumber(*disc);
    if (const auto track = numberFromField(utf8Of(info.getField(Melvane::kFieldTrackNumber))))
        song->setTrackNumber(*track);
    song->setGenre(utf8Of(info.getField(Melvane::kFieldGenre)));
    song->setComposer(utf8Of(info.getField(Melvane::kFieldComposer)));
    song->setSortComposer(utf8Of(info.getField(Melvane::kFieldSortComposer)));
    if (const auto year = numberFromField(utf8Of(info.getField(Melvane::kFieldYearText))))
        song->setYear(*year);
    song->setFormat(utf8Of(info.formatName));
    // A rate that is no finite positive number, or beyond any real rate, reads as 0.
    const double rate = finiteOrZero(static_cast<double>(info.sampleRate));
    song->setSampleRate(rate < 1e12 ? static_cast<uint64_t>(rate) : 0);
    song->setBitDepth(info.bitsPerSample);
    song->setBitRate(info.bitRate);
    song->setIsLossless(info.lossless);
    return song;
}

// The key that decides which songs form one album.
std::string albumKey(const SongProperty& song, const std::string& validatedTitle)
{
    const std::string& artistText =
        song.compilation() ? song.albumArtist() : (!song.albumArtist().empty() ? song.albumArtist() : song.artist());
    return "(" + validatedTitle + (song.compilation() ? "(compilation)" : "") + ")by(" + artistText +
           "):" + song.format() + "/" + formatSampleRate(static_cast<double>(song.sampleRate()), true).toStdString() +
           "/" + std::to_string(song.bitDepth()) + "bit";
}

// A group of songs with what it sorts by.
struct Group {
    SongArray songs;
    std::string primaryKey;
    std::string secondaryKey;
};

} // namespace

struct HighResolutionSongLibrary::Groups {
    ArtistArray artists;
    AlbumArray albums;
};

namespace
{
std::atomic<HighResolutionSongLibrary*> sharedOverride{nullptr};
}

HighResolutionSongLibrary& HighResolutionSongLibrary::sharedInstance()
{
    if (HighResolutionSongLibrary* library = sharedOverride.load())
        return *library;
    static HighResolutionSongLibrary* instance = new HighResolutionSongLibrary(); // never released
    return *instance;
}

void HighResolutionSongLibrary::setSharedInstanceForTesting(HighResolutionSongLibrary* library)
{
    sharedOverride.store(library);
}

HighResolutionSongLibrary::HighResolutionSongLibrary()
    : HighResolutionSongLibrary(VRLDocumentsFileMonitor::sharedInstance())
{
}

HighResolutionSongLibrary::HighResolutionSongLibrary(VRLDocumentsFileMonitor& monitor)
    : monitor_(monitor), m(std::make_shared<std::recursive_mutex>()), gate(std::make_shared<dispatch::CallGate>())
{
    auto& center = platform::NotificationCenter::defaultCenter();
    documentsChanged = platform::ScopedObserver(
        center, center.addObserver(VRLDocumentsFileMonitor::documentsChangedNotification,
                                   [this](const std::string&, const void*, const auto&) { reload(); }));
    documentsRefreshed = platform::ScopedObserver(
        center, center.addObserver(VRLDocumentsFileMonitor::documentsRefreshedNotification,
                                   [this](const std::string&, const void*, const auto&) { refreshAllSongs(); }));
}

HighResolutionSongLibrary::~HighResolutionSongLibrary()
{
    documentsChanged.reset();
    documentsRefreshed.reset();
    gate->close();
}

int32_t HighResolutionSongLibrary::category()
{
    return 2;
}

void HighResolutionSongLibrary::setupLibrary()
{
    std::lock_guard<std::recursive_mutex> serial(work);
    SongArray cached = SongLibraryHelper::loadEntityWithName(entityName);
    {
        std::lock_guard<std::recursive_mutex> lock(*m);
        albums.clear();
        artists.clear();
        publishSongsLocked(std::move(cached));
    }
    regroup();
    monitor_.startMonitor();
    readTagsNewToOlderRecords();
}

std::string HighResolutionSongLibrary::tagRevisionPath()
{
    const std::string cache = SongLibraryHelper::pathForEntity(entityName);
    return cache.empty() ? std::string() : cache + ".tags";
}

void HighResolutionSongLibrary::readTagsNewToOlderRecords()
{
    const std::string marker = tagRevisionPath();
    if (marker.empty())
        return;
    // No file: a cache from before the revision was kept, which is revision 1 (or no cache at all).
    int stored = 1;
    {
        std::ifstream in(marker);
        if (!(in >> stored))
            stored = 1;
    }
    if (stored >= tagRevision)
        return;

    // Only FLAC records can lack what revision 2 added; one the file now marks as a compilation is replaced
    // by a copy that says so. Files are read without the mutex.
    const SongArray loaded = songsSnapshot();
    const std::string documents = VRLApplicationPaths::documentsDirectory();
    std::vector<std::pair<size_t, SongPropertyPtr>> replaced;
    for (size_t i = 0; i < loaded.size(); ++i) {
        const SongPropertyPtr& song = loaded[i];
        if (song == nullptr || song->compilation() || song->format() != "FLAC" || !song->filePath().has_value())
            continue;
        const SongPropertyPtr read = readSong(documents, *song->filePath());
        if (read == nullptr || !read->compilation())
            continue;
        auto updated = std::make_shared<SongProperty>(*song);
        updated->setCompilation(true);
        replaced.emplace_back(i, std::move(updated));
    }
    if (!replaced.empty()) {
        {
            std::lock_guard<std::recursive_mutex> lock(*m);
            // The work lock is held: nothing else has replaced the list since the snapshot.
            SongArray updated = songs;
            for (auto& [i, song] : replaced)
                if (i < updated.size() && updated[i] == loaded[i])
                    updated[i] = std::move(song);
            publishSongsLocked(std::move(updated));
        }
        regroup();
        post(songsUpdatedNotification);
        if (!SongLibraryHelper::saveEntity(songsSnapshot(), entityName))
            return; // the cache keeps its old records: read them again next time
    }
    const size_t slash = marker.find_last_of('/');
    VRLApplicationPaths::ensureDirectory(marker.substr(0, slash));
    platform::writeFileAtomically(marker, std::to_string(tagRevision) + "\n");
}

void HighResolutionSongLibrary::reload()
{
    dispatch::globalQueue().async([this, gate = gate] { gate->run([this] { parse(); }); });
}

void HighResolutionSongLibrary::refreshAllSongs()
{
    ++*refreshes;
    dispatch::globalQueue().async([this, gate = gate, refreshes = refreshes] {
        // Whoever asked for the re-scan waits for its end: the notification is posted whether the re-scan ran
        // or not (the library was going away), so no one waits for ever.
        gate->run([this] {
            std::lock_guard<std::recursive_mutex> serial(work);
            parseSerialized(true);
        });
        --*refreshes;
        platform::NotificationCenter::defaultCenter().post(allSongsRefreshedNotification);
    });
}

void HighResolutionSongLibrary::parse()
{
    std::lock_guard<std::recursive_mutex> serial(work);
    parseSerialized(false);
}

void HighResolutionSongLibrary::parseSerialized(bool rebuild)
{
    const std::vector<std::string> files = monitor_.retrieve();
    const SongArray known = rebuild ? SongArray() : songsSnapshot();

    // Paths that already have a record, compared in composed form as the queries compare them.
    std::unordered_map<std::string, int> knownPaths;
    for (const SongPropertyPtr& song : known)
        if (song->filePath().has_value())
            knownPaths[platformtext::composedForm(*song->filePath())]++;

    // Files are read without the mutex: queries go on meanwhile.
    const std::string documents = VRLApplicationPaths::documentsDirectory();
    SongArray added;
    for (const std::string& relative : files) {
        if (knownPaths.count(platformtext::composedForm(relative)) != 0)
            continue;
        if (SongPropertyPtr song = readSong(documents, relative)) {
            knownPaths[platformtext::composedForm(relative)]++;
            added.push_back(std::move(song));
        }
    }

    {
        std::lock_guard<std::recursive_mutex> lock(*m);
        SongArray updated = rebuild ? SongArray() : songs;
        updated.insert(updated.end(), added.begin(), added.end());
        publishSongsLocked(std::move(updated));
    }
    regroup();
    if (!added.empty())
        post(songsUpdatedNotification);
    SongLibraryHelper::saveEntity(songsSnapshot(), entityName);
}

void HighResolutionSongLibrary::setupSupplementaryObjects()
{
    std::lock_guard<std::recursive_mutex> serial(work);
    regroup();
}

void HighResolutionSongLibrary::regroup()
{
    const SongArray snapshot = songsSnapshot();
    const std::string documents = VRLApplicationPaths::documentsDirectory();

    // Only songs whose files exist take part.
    std::vector<std::string_view> paths;
    paths.reserve(snapshot.size());
    for (const SongPropertyPtr& song : snapshot)
        paths.emplace_back(song->filePath().has_value() ? std::string_view(*song->filePath()) : std::string_view());
    const std::vector<bool> exists = DocumentsRelativePath::existAsFiles(documents, paths);

    std::vector<Group> artistGroups;
    std::unordered_map<std::string, size_t> artistIndex;
    std::vector<Group> albumGroups;
    std::unordered_map<std::string, size_t> albumIndex;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        if (!exists[i])
            continue;
        const SongPropertyPtr& song = snapshot[i];
        const std::string artistKey = song->validatedAlbumArtist();
        if (!artistKey.empty()) {
            auto [it, inserted] = artistIndex.emplace(artistKey, artistGroups.size());
            if (inserted)
                artistGroups.push_back(Group{{},
                                             platformtext::localizedStandardSortKey(
                                                 trimArticle(platformtext::uppercaseString(trimArticle(artistKey)))),
                                             {}});
            artistGroups[it->second].songs.push_back(song);
        }
        const std::string title = song->validatedAlbumTitle();
        auto [it, inserted] = albumIndex.emplace(albumKey(*song, title), albumGroups.size());
        if (inserted) {
            const std::string trimmedTitle = trimArticle(title);
            std::string tie = "(" + trimmedTitle + (song->compilation() ? "(compilation)" : "") + ")by(" +
                              trimArticle(song->albumArtist()) + "):" + song->format() + "/" +
                              formatSampleRate(static_cast<double>(song->sampleRate()), true).toStdString() + "/" +
                              std::to_string(song->bitDepth()) + "bit";
            albumGroups.push_back(Group{
                {}, platformtext::localizedStandardSortKey(trimmedTitle), platformtext::localizedStandardSortKey(tie)});
        }
        albumGroups[it->second].songs.push_back(song);
    }

    std::stable_sort(artistGroups.begin(), artistGroups.end(),
                     [](const Group& a, const Group& b) { return a.primaryKey < b.primaryKey; });
    std::stable_sort(albumGroups.begin(), albumGroups.end(), [](const Group& a, const Group& b) {
        if (a.primaryKey != b.primaryKey)
            return a.primaryKey < b.primaryKey;
        return a.secondaryKey < b.secondaryKey;
    });

    Groups groups;
    groups.artists.reserve(artistGroups.size());
    for (Group& group : artistGroups) {
        const SongProperty& first = *group.songs.front();
        auto artist = std::make_shared<ArtistProperty>();
        artist->setArtist(first.validatedAlbumArtist());
        artist->setSortArtist(first.sortArtist());
        artist->setSongs(std::move(group.songs));
        groups.artists.push_back(std::move(artist));
    }
    groups.albums.reserve(albumGroups.size());
    for (Group& group : albumGroups) {
        std::stable_sort(group.songs.begin(), group.songs.end(),
                         [](const SongPropertyPtr& a, const SongPropertyPtr& b) {
                             if (a->discNumber() != b->discNumber())
                                 return a->discNumber() < b->discNumber();
                             return a->trackNumber() < b->trackNumber();
                         });
        const SongProperty& first = *group.songs.front();
        auto album = std::make_shared<AlbumProperty>();
        album->setAlbumTitle(first.validatedAlbumTitle());
        album->setSortAlbumTitle(first.sortAlbumTitle());
        album->setAlbumArtist(first.validatedAlbumArtist());
        album->setSortAlbumArtist(first.sortAlbumArtist());
        album->setCompilation(first.compilation());
        album->setFormat(first.format());
        album->setSampleRate(first.sampleRate());
        album->setSongs(std::move(group.songs));
        groups.albums.push_back(std::move(album));
    }

    std::lock_guard<std::recursive_mutex> lock(*m);
    publishGroupsLocked(groups);
}

void HighResolutionSongLibrary::publishGroupsLocked(Groups& groups)
{
    // The songs carry the identifiers of the albums and artists that are current.
    for (const ArtistPropertyPtr& artist : groups.artists)
        for (const SongPropertyPtr& song : artist->songs())
            song->setArtistIdentifier(artist->artistIdentifier());
    for (const AlbumPropertyPtr& album : groups.albums)
        for (const SongPropertyPtr& song : album->songs())
            song->setAlbumIdentifier(album->albumIdentifier());
    artists = std::move(groups.artists);
    albums = std::move(groups.albums);
}

SongArray HighResolutionSongLibrary::songsSnapshot()
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    return songs;
}

void HighResolutionSongLibrary::publishSongsLocked(SongArray newSongs)
{
    songs = std::move(newSongs);
    songsByIdentifier.clear();
    songsByIdentifier.reserve(songs.size());
    for (const SongPropertyPtr& song : songs)
        songsByIdentifier.emplace(song->identifier(), song);
}

SongPropertyPtr HighResolutionSongLibrary::songWithIdentifierLocked(uint64_t identifier)
{
    // The single-result rule: exactly one record with the identifier.
    const auto range = songsByIdentifier.equal_range(identifier);
    if (range.first == range.second || std::next(range.first) != range.second)
        return nullptr;
    return range.first->second;
}

void HighResolutionSongLibrary::post(const char* name)
{
    platform::NotificationCenter::defaultCenter().post(name);
}

uint64_t HighResolutionSongLibrary::songNumber()
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    return songs.size();
}

SongArray HighResolutionSongLibrary::allSongs()
{
    return songsSnapshot();
}

SongArray HighResolutionSongLibrary::querySongs(const SongQuery& query)
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    SongArray found;
    for (const SongPropertyPtr& song : songs)
        if (query.predicate(*song))
            found.push_back(song);
    return found;
}

uint64_t HighResolutionSongLibrary::albumNumber()
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    return albums.size();
}

AlbumArray HighResolutionSongLibrary::allAlbums()
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    return albums;
}

AlbumArray HighResolutionSongLibrary::queryAlbums(const AlbumQuery& query)
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    AlbumArray found;
    for (const AlbumPropertyPtr& album : albums)
        if (query.predicate(*album))
            found.push_back(album->copy());
    return found;
}

uint64_t HighResolutionSongLibrary::artistNumber()
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    return artists.size();
}

ArtistArray HighResolutionSongLibrary::allArtists()
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    return artists;
}

bool HighResolutionSongLibrary::existSong(uint64_t identifier)
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    const SongPropertyPtr song = songWithIdentifierLocked(identifier);
    if (song == nullptr || !song->filePath().has_value())
        return false;
    return DocumentsRelativePath::existsAsFile(VRLApplicationPaths::documentsDirectory(), *song->filePath());
}

bool HighResolutionSongLibrary::deleteSong(uint64_t identifier)
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    if (!existSong(identifier))
        return false;
    const SongPropertyPtr song = songWithIdentifierLocked(identifier);
    return DocumentsRelativePath::removeFile(VRLApplicationPaths::documentsDirectory(), *song->filePath());
}

bool HighResolutionSongLibrary::isDeletableSong(uint64_t identifier)
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    if (!existSong(identifier))
        return false;
    const SongPropertyPtr song = songWithIdentifierLocked(identifier);
    return DocumentsRelativePath::isDeletableFile(VRLApplicationPaths::documentsDirectory(), *song->filePath());
}

juce::Image HighResolutionSongLibrary::retrieveSongArtwork(uint64_t identifier, ArtworkSize)
{
    // The record is looked up under the lock; the files are read without it.
    const SongPropertyPtr song = queryOneSong(SongQuery::initWithIdentifier(identifier));
    if (song == nullptr)
        return {};
    juce::Image image = VRLArtworkRetriever::retrieveWithFilePath(song->artworkPath().value_or(std::string()));
    if (image.isValid())
        return image;
    const std::string documents = VRLApplicationPaths::documentsDirectory();
    if (!song->filePath().has_value() || !DocumentsRelativePath::existsAsFile(documents, *song->filePath()))
        return {};
    return VRLArtworkRetriever::retrieveWithFilePath(DocumentsRelativePath::join(documents, *song->filePath()));
}

bool HighResolutionSongLibrary::anySongOfAlbum(uint64_t albumIdentifier,
                                               bool (HighResolutionSongLibrary::*action)(uint64_t))
{
    std::lock_guard<std::recursive_mutex> lock(*m);
    const AlbumPropertyPtr album = queryOneAlbum(AlbumQuery::initWithAlbumIdentifier(albumIdentifier));
    if (album == nullptr)
        return false;
    // Every song is visited: the action is not skipped once one held.
    bool any = false;
    for (const SongPropertyPtr& song : album->songs())
        any = (this->*action)(song->identifier()) || any;
    return any;
}

bool HighResolutionSongLibrary::existAlbum(uint64_t albumIdentifier)
{
    return anySongOfAlbum(albumIdentifier, &HighResolutionSongLibrary::existSong);
}

bool HighResolutionSongLibrary::isDeletableAlbum(uint64_t albumIdentifier)
{
    return anySongOfAlbum(albumIdentifier, &HighResolutionSongLibrary::isDeletableSong);
}

bool HighResolutionSongLibrary::deleteAlbum(uint64_t albumIdentifier)
{
    if (!anySongOfAlbum(albumIdentifier, &HighResolutionSongLibrary::deleteSong))
        return false;
    // The records of the deleted files stay; the regroup leaves them out.
    dispatch::globalQueue().async([this, gate = gate] {
        gate->run([this] {
            std::lock_guard<std::recursive_mutex> serial(work);
            regroup();
            post(songsUpdatedNotification);
        });
    });
    return true;
}
