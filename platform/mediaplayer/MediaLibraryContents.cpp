#include "platform/mediaplayer/MediaLibraryContents.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

namespace mediaplayer
{

uint64_t stableIdentifier(const std::string& text)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (const unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    // splitmix64's finaliser spreads near-identical paths over the whole range.
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    h ^= h >> 31;
    return h != 0 ? h : 1;
}

uint64_t persistentIDForPath(const std::string& relativePath)
{
    return stableIdentifier("item:" + relativePath);
}

uint64_t playlistPersistentIDForPath(const std::string& relativePath)
{
    return stableIdentifier("playlist:" + relativePath);
}

std::optional<std::string> albumArtistOf(const MediaItemRecord& record)
{
    if (record.albumArtist && !record.albumArtist->empty())
        return record.albumArtist;
    if (!record.compilation && record.artist && !record.artist->empty())
        return record.artist;
    return record.albumArtist;
}

uint64_t albumPersistentIDFor(const MediaItemRecord& record)
{
    // The key's form never changes: album IDs are kept by users of the library.
    std::string key = "album:" + record.albumTitle.value_or("") + '\x1f';
    const std::optional<std::string> albumArtist = albumArtistOf(record);
    if (albumArtist && !albumArtist->empty())
        key += "artist:" + *albumArtist;
    else if (record.compilation)
        key += "compilation";
    else
        key += "artist:";
    return stableIdentifier(key);
}

bool isFileInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    std::error_code ec;
    const std::filesystem::path realFile = std::filesystem::canonical(path, ec);
    if (ec || !std::filesystem::is_regular_file(realFile, ec) || ec)
        return false;
    const std::filesystem::path realFolder = std::filesystem::canonical(folder, ec);
    if (ec)
        return false;
    // Component-wise prefix: "/music2/x" does not lie inside "/music".
    auto f = realFolder.begin();
    auto p = realFile.begin();
    for (; f != realFolder.end(); ++f, ++p)
        if (p == realFile.end() || *p != *f)
            return false;
    return p != realFile.end();
}

namespace
{

class Collation
{
public:
    Collation()
    {
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            collator.reset();
            return;
        }
        collator->setStrength(icu::Collator::TERTIARY);
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }

    std::string key(const std::string& utf8)
    {
        if (collator == nullptr)
            return utf8;
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
        std::vector<uint8_t> buffer(64 + utf8.size() * 4);
        int32_t length = collator->getSortKey(text, buffer.data(), static_cast<int32_t>(buffer.size()));
        if (length > static_cast<int32_t>(buffer.size())) {
            buffer.resize(static_cast<size_t>(length));
            length = collator->getSortKey(text, buffer.data(), length);
        }
        // The key ends with a zero byte, which the string leaves out.
        return std::string(reinterpret_cast<const char*>(buffer.data()),
                           length > 0 ? static_cast<size_t>(length - 1) : 0);
    }

private:
    std::unique_ptr<icu::Collator> collator;
};

std::string sortText(const std::optional<std::string>& sort, const std::optional<std::string>& text)
{
    return sort && !sort->empty() ? *sort : text.value_or("");
}

} // namespace

} // namespace mediaplayer

const MediaItemRecord* MediaLibraryContents::findItem(uint64_t persistentID) const
{
    const auto it = itemByPersistentID.find(persistentID);
    return it != itemByPersistentID.end() ? &items[it->second] : nullptr;
}

bool MediaLibraryContents::fileOf(const MediaItemRecord& record, std::string& path) const
{
    const std::filesystem::path file = musicFolder / record.relativePath;
    if (!mediaplayer::isFileInsideFolder(file, musicFolder))
        return false;
    path = file.string();
    return true;
}

void MediaLibraryContents::finish()
{
    mediaplayer::Collation collation;
    itemByPersistentID.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        MediaItemRecord& r = items[i];
        r.titleKey = collation.key(mediaplayer::sortText(r.sortTitle, r.title));
        r.artistKey = collation.key(mediaplayer::sortText(r.sortArtist, r.artist));
        r.albumArtistKey = collation.key(mediaplayer::sortText(r.sortAlbumArtist, mediaplayer::albumArtistOf(r)));
        r.albumKey = collation.key(mediaplayer::sortText(r.sortAlbumTitle, r.albumTitle));
        r.composerKey = collation.key(mediaplayer::sortText(r.sortComposer, r.composer));
        r.genreKey = collation.key(r.genre.value_or(""));
        itemByPersistentID.emplace(r.persistentID, i);
    }
    for (MediaPlaylistRecord& p : playlists)
        p.nameKey = collation.key(p.name);
}
