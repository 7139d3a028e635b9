#include "app/host/VRLHostSongLoader.h"

#include "app/library/AlbumQuery.h"
#include "app/library/DocumentsRelativePath.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongQuery.h"
#include "app/library/VRLApplicationPaths.h"
#include "app/library/VRLSongInfo.h"

#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "engine/foundation/song/CGaplessSongRead.h"
#include "engine/foundation/song/TrackInfo.h"
#include "platform/audiofile/MediaAssetURL.h"
#include "platform/audiofile/UrlAsset.h"
#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaItemCollection.h"
#include "platform/mediaplayer/MPMediaPropertyPredicate.h"
#include "platform/mediaplayer/MPMediaQuery.h"

#include <juce_core/juce_core.h>

namespace
{

std::wstring widen(const std::string& utf8)
{
    return juce::String::fromUTF8(utf8.c_str()).toWideCharPointer();
}

/// The media-library item of a song identifier (resolved by its persistent identifier), or null.
std::shared_ptr<const MPMediaItem> mediaItemOf(const VRLSongIdentifier& song)
{
    return VRLSongInfo(song).mediaItem();
}

/// True when the media item's asset has a first audio track with a stream description.
bool mediaAssetHasAudio(const std::string& assetURL)
{
    std::string path;
    if (!audiofile::resolveAssetURL(assetURL, path))
        return false;
    const auto tracks = audiofile::urlAssetTracks("file://" + path);
    if (tracks.empty() || tracks.front().mediaType != audiofile::kMediaTypeAudio)
        return false;
    return !tracks.front().formatDescriptions.empty();
}

} // namespace

VRLHostSongLoader::Loaded::Loaded() = default;
VRLHostSongLoader::Loaded::~Loaded() = default;
VRLHostSongLoader::Loaded::Loaded(Loaded&&) noexcept = default;
VRLHostSongLoader::Loaded& VRLHostSongLoader::Loaded::operator=(Loaded&&) noexcept = default;

std::unique_ptr<CAudioFileReadBase> VRLHostSongLoader::openReader(const std::string& path)
{
    if (path.empty())
        return nullptr;
    return std::unique_ptr<CAudioFileReadBase>(createAudioFileRead(widen(path)));
}

bool VRLHostSongLoader::canOpen(const std::string& path)
{
    return openReader(path) != nullptr;
}

bool VRLHostSongLoader::canLoad(const VRLSongIdentifier& song)
{
    std::string mainPath;
    std::vector<std::string> candidates;
    std::string libraryFilePath;
    songSources(song, mainPath, candidates, libraryFilePath);
    if (!canOpen(mainPath))
        return false;
    for (const std::string& path : candidates) {
        if (path == mainPath || canOpen(path))
            return true;
    }
    return false;
}

VRLHostSongLoader::Loaded VRLHostSongLoader::load(const VRLSongIdentifier& song)
{
    Loaded loaded;
    std::string mainPath;
    std::vector<std::string> candidates;
    std::string libraryFilePath;
    songSources(song, mainPath, candidates, libraryFilePath);
    loaded.filePath = song.isiPodLibrary ? mainPath : libraryFilePath;

    if (openReader(mainPath) == nullptr)
        return loaded;

    std::vector<std::unique_ptr<CAudioFileReadBase>> readers;
    for (const std::string& path : candidates) {
        std::unique_ptr<CAudioFileReadBase> reader = openReader(path);
        if (reader == nullptr)
            continue;
        if (path == mainPath)
            loaded.track = static_cast<int32_t>(loaded.files.size());
        loaded.files.push_back(path);
        readers.push_back(std::move(reader));
    }
    if (readers.empty())
        return loaded;
    loaded.opened = true;

    std::vector<CAudioPlayerInput*> inputs;
    for (auto& reader : readers)
        inputs.push_back(reader.get());
    if (CGaplessSongRead::canPlayGapless(inputs)) {
        CGaplessSongRead group;
        if (group.openSongs(inputs, false) && group.getMergedInfo() != nullptr)
            loaded.info = std::make_unique<Melvane::TrackInfo>(*group.getMergedInfo());
    }
    if (loaded.info == nullptr) {
        if (std::unique_ptr<CAudioFileReadBase> reader = openReader(mainPath))
            loaded.info = std::make_unique<Melvane::TrackInfo>(*reader);
        loaded.files.assign(1, mainPath);
        loaded.track = 0;
    }
    return loaded;
}

void VRLHostSongLoader::songSources(const VRLSongIdentifier& song, std::string& mainPath,
                                    std::vector<std::string>& candidates, std::string& libraryFilePath)
{
    mainPath.clear();
    candidates.clear();
    libraryFilePath.clear();
    const bool album = song.playlistInfo.songListType == VRLSongListTypeAlbum;
    if (!song.isiPodLibrary) {
        HighResolutionSongLibrary& library = HighResolutionSongLibrary::sharedInstance();
        const std::string documents = VRLApplicationPaths::documentsDirectory();
        SongPropertyPtr record = library.queryOneSong(SongQuery::initWithFilePath(song.filePath));
        if (record != nullptr)
            libraryFilePath = record->filePath().value_or(std::string());
        // A path that would lead out of Documents gives no main path, and so no load.
        if (song.songID != 0 && record != nullptr)
            mainPath = DocumentsRelativePath::join(documents, libraryFilePath);
        if (album && record != nullptr) {
            AlbumPropertyPtr albumRecord =
                library.queryOneAlbum(AlbumQuery::initWithAlbumIdentifier(record->albumIdentifier()));
            if (albumRecord != nullptr) {
                for (const SongPropertyPtr& member : albumRecord->songs()) {
                    if (member == nullptr || !library.existSong(member->identifier()))
                        continue;
                    const std::string path =
                        DocumentsRelativePath::join(documents, member->filePath().value_or(std::string()));
                    if (!path.empty())
                        candidates.push_back(path);
                }
            }
        } else if (!mainPath.empty()) {
            candidates.push_back(mainPath);
        }
        return;
    }
    std::shared_ptr<const MPMediaItem> item = mediaItemOf(song);
    if (item == nullptr)
        return;
    mainPath = item->assetURL().value_or(std::string());
    libraryFilePath = mainPath;
    if (!album) {
        if (!mainPath.empty() && mediaAssetHasAudio(mainPath))
            candidates.push_back(mainPath);
        return;
    }
    MPMediaQuery query = MPMediaQuery::albumsQuery();
    query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(
        MPMediaPropertyValue(item->albumPersistentID()), MPMediaItemPropertyAlbumPersistentID));
    query.addFilterPredicate(
        MPMediaPropertyPredicate::predicateWithValue(MPMediaPropertyValue(false), MPMediaItemPropertyIsCloudItem));
    for (const auto& collection : query.collections()) {
        for (const auto& member : collection->items()) {
            if (auto url = member->assetURL())
                candidates.push_back(*url);
        }
    }
}

std::string VRLHostSongLoader::entryPath(const VRLSongIdentifier& entry)
{
    if (entry.isiPodLibrary) {
        std::shared_ptr<const MPMediaItem> item = mediaItemOf(entry);
        return item != nullptr ? item->assetURL().value_or(std::string()) : std::string();
    }
    // As for the main path of a load: the library song is found by the entry's file path, so an entry whose
    // identifier went stale (the library re-read its files) still names its file.
    if (entry.songID == 0)
        return {};
    SongPropertyPtr record =
        HighResolutionSongLibrary::sharedInstance().queryOneSong(SongQuery::initWithFilePath(entry.filePath));
    if (record == nullptr)
        return {};
    return DocumentsRelativePath::join(VRLApplicationPaths::documentsDirectory(),
                                       record->filePath().value_or(std::string()));
}

int VRLHostSongLoader::findListEntryOfFile(const std::vector<std::string>& files, int track,
                                           const std::vector<VRLSongIdentifier>& list, int preferred)
{
    if (track < 0 || static_cast<size_t>(track) >= files.size())
        return -1;
    const std::string& wanted = files[static_cast<size_t>(track)];
    if (preferred >= 0 && static_cast<size_t>(preferred) < list.size() &&
        entryPath(list[static_cast<size_t>(preferred)]) == wanted && canOpen(wanted))
        return preferred;
    for (size_t i = 0; i < list.size(); ++i) {
        if (entryPath(list[i]) == wanted && canOpen(wanted))
            return static_cast<int>(i);
    }
    return -1;
}
