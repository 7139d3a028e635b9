#include "app/library/VRLArtworkRetriever.h"

#include "app/library/DocumentsRelativePath.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/VRLApplicationPaths.h"
#include "platform/imageio/BoundedImageDecoder.h"

#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/image/CImageFileReadBase.h"
#include "engine/foundation/image/ImageFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "engine/foundation/song/TrackInfo.h"
#include "platform/audiofile/UrlAsset.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ObjectCache.h"
#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaItemArtwork.h"
#include "platform/mediaplayer/MPMediaPropertyPredicate.h"
#include "platform/mediaplayer/MPMediaQuery.h"

#include <juce_cryptography/juce_cryptography.h>

#include <array>
#include <memory>

namespace
{

const char* const kDefaultImageNames[] = {
    "ArtworkSongs",  "ArtworkPlaylists",    "ArtworkArtists",   "ArtworkAlbums",  "ArtworkSongs",
    "ArtworkGenres", "ArtworkCompilations", "ArtworkComposers", "ArtworkFormats", "ArtworkSamplingRates"};

juce::Image loadBundleImage(const char* name)
{
    const std::filesystem::path path = platform::Bundle::mainBundle().pathForResource(name, "png", "images");
    if (path.empty())
        return {};
    juce::MemoryBlock bytes;
    if (!juce::File(juce::String(path.string())).loadFileAsData(bytes))
        return {};
    return BoundedImageDecoder::decode(static_cast<const uint8_t*>(bytes.getData()), bytes.getSize());
}

// The process-wide state, made once on first use.
struct RetrieverState {
    std::array<juce::Image, 10> defaults;
    platform::ObjectCache<std::string, juce::Image> cache{VRLArtworkRetriever::artworkCacheLimit};

    RetrieverState()
    {
        // Each entry is an image object of its own, also for the name loaded twice.
        for (size_t i = 0; i < defaults.size(); ++i)
            defaults[i] = loadBundleImage(kDefaultImageNames[i]);
    }
};

RetrieverState& state()
{
    static RetrieverState instance;
    return instance;
}

std::string md5Key(const std::vector<uint8_t>& data)
{
    return juce::MD5(data.data(), data.size()).toHexString().toUpperCase().toStdString();
}

std::wstring widePath(const std::string& utf8)
{
    return juce::String::fromUTF8(utf8.c_str()).toWideCharPointer();
}

// The first media-library song with this persistent identifier.
std::shared_ptr<MPMediaItem> mediaItemWithPersistentID(uint64_t persistentID)
{
    MPMediaQuery query = MPMediaQuery::songsQuery();
    query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(MPMediaPropertyValue(persistentID),
                                                                          MPMediaItemPropertyPersistentID));
    const auto items = query.items();
    return items.empty() ? nullptr : items.front();
}

} // namespace

juce::Image VRLArtworkRetriever::defaultArtwork()
{
    return state().defaults[0];
}

juce::Image VRLArtworkRetriever::defaultArtworkPlaylists()
{
    return state().defaults[1];
}

juce::Image VRLArtworkRetriever::defaultArtworkArtists()
{
    return state().defaults[2];
}

juce::Image VRLArtworkRetriever::defaultArtworkAlbums()
{
    return state().defaults[3];
}

juce::Image VRLArtworkRetriever::defaultArtworkSongs()
{
    return state().defaults[4];
}

juce::Image VRLArtworkRetriever::defaultArtworkGenres()
{
    return state().defaults[5];
}

juce::Image VRLArtworkRetriever::defaultArtworkCompilations()
{
    return state().defaults[6];
}

juce::Image VRLArtworkRetriever::defaultArtworkComposers()
{
    return state().defaults[7];
}

juce::Image VRLArtworkRetriever::defaultArtworkFormats()
{
    return state().defaults[8];
}

juce::Image VRLArtworkRetriever::defaultArtworkSampleRates()
{
    return state().defaults[9];
}

juce::Image VRLArtworkRetriever::retrieveArtwork_iOS(const std::string& url)
{
    if (url.empty())
        return {};
    RetrieverState& shared = state();
    // Pictures over the bound are not even copied out of the file.
    const std::vector<audiofile::ArtworkItem> items = audiofile::urlAssetArtwork(url, BoundedImageDecoder::maxBytes);
    if (items.empty())
        return {};
    const audiofile::ArtworkItem& item = items.back();
    if (item.keySpace != audiofile::kMetadataKeySpaceID3 && item.keySpace != audiofile::kMetadataKeySpaceiTunes)
        return {};
    if (item.data.empty())
        return {};
    const std::string key = md5Key(item.data);
    if (const std::optional<juce::Image> cached = shared.cache.objectForKey(key))
        return *cached;
    juce::Image image = BoundedImageDecoder::decode(item.data.data(), item.data.size());
    if (!image.isValid())
        return {};
    shared.cache.setObject(image, key);
    return image;
}

juce::Image VRLArtworkRetriever::retrieveArtwork_MV(const std::string& path)
{
    if (path.empty())
        return {};
    std::unique_ptr<CImageFileReadBase> reader(createImageFileRead(widePath(path)));
    if (reader == nullptr)
        return {};
    // The picture's size is known before it is read: a picture over the bound is never loaded.
    const uint64_t size = reader->getSize();
    if (size == 0 || size > BoundedImageDecoder::maxBytes)
        return {};
    const int64_t read = reader->read();
    if (read <= 0 || static_cast<uint64_t>(read) > size || reader->getImageData() == nullptr)
        return {};
    return BoundedImageDecoder::decode(reader->getImageData(), static_cast<size_t>(read));
}

juce::Image VRLArtworkRetriever::retrieveWithFilePath(const std::string& pathOrUrl)
{
    if (pathOrUrl.empty())
        return {};
    juce::Image image = retrieveArtwork_iOS(pathOrUrl);
    if (image.isValid())
        return image;
    return retrieveArtwork_MV(pathOrUrl);
}

juce::Image VRLArtworkRetriever::retrieveWithSongInfo(const VRLSongIdentifier& song, ArtworkSize preferredSize)
{
    return retrieveWithSongInfoAtSize(song, &preferredSize);
}

juce::Image VRLArtworkRetriever::retrieveWithSongInfo(const VRLSongIdentifier& song)
{
    return retrieveWithSongInfoAtSize(song, nullptr);
}

juce::Image VRLArtworkRetriever::retrieveWithSongInfoAtSize(const VRLSongIdentifier& song,
                                                            const ArtworkSize* preferredSize)
{
    std::string path;
    if (!song.isiPodLibrary) {
        HighResolutionSongLibrary& library = HighResolutionSongLibrary::sharedInstance();
        const SongPropertyPtr record = library.queryOneSong(SongQuery::initWithFilePath(song.filePath));
        if (song.songID != 0 && record != nullptr && record->filePath().has_value()) {
            // A path from the catalogue is opened only when it stays inside Documents.
            const std::string documents = VRLApplicationPaths::documentsDirectory();
            path = DocumentsRelativePath::join(documents, *record->filePath());
        }
        if (record == nullptr || !library.existSong(record->identifier()))
            path.clear();
    } else {
        path = song.filePath;
    }

    std::string artworkPath;
    if (!path.empty()) {
        std::unique_ptr<CAudioFileReadBase> reader(createAudioFileRead(widePath(path)));
        if (reader != nullptr) {
            const Melvane::TrackInfo info(*reader);
            artworkPath = info.filePath.toStdString();
        }
    }
    juce::Image image = retrieveWithFilePath(artworkPath);
    if (image.isValid())
        return image;

    if (song.isiPodLibrary && song.songID != 0)
        if (const std::shared_ptr<MPMediaItem> item = mediaItemWithPersistentID(song.songID))
            return retrieveWithMPMediaItem(item.get(), preferredSize != nullptr ? *preferredSize : ArtworkSize{});
    return {};
}

juce::Image VRLArtworkRetriever::retrieveWithMPMediaItem(const MPMediaItem* item, ArtworkSize size)
{
    if (item == nullptr)
        return {};
    const std::shared_ptr<MPMediaItemArtwork> artwork = item->artwork();
    if (artwork == nullptr || artwork->byteCount() > static_cast<int64_t>(BoundedImageDecoder::maxBytes))
        return {};
    const std::vector<uint8_t> data = artwork->imageData();
    const juce::Image image = BoundedImageDecoder::decode(data.data(), data.size());
    return BoundedImageDecoder::scaled(image, size.width, size.height);
}

size_t VRLArtworkRetriever::artworkCacheCount()
{
    return state().cache.count();
}
