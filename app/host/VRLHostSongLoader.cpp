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

#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <unordered_map>

namespace
{

std::wstring widen(const std::string& utf8)
{
    return juce::String::fromUTF8(utf8.c_str()).toWideCharPointer();
}

/// What tells that a file is still the one a reader opened: the same file (device and inode), size and times.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

std::optional<FileStamp> stampOf(const std::string& path)
{
    struct stat st = {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

/// The files a reader opened, as they were then: one that is still so opens again without being opened (a reader
/// may read a whole file to open it). Bounded: forgotten all at once when full.
class OpenedFiles
{
public:
    static OpenedFiles& shared()
    {
        static OpenedFiles files;
        return files;
    }
    void opened(const std::string& path)
    {
        const std::optional<FileStamp> stamp = stampOf(path);
        std::lock_guard<std::mutex> lock(mutex);
        if (!stamp) {
            stamps.erase(path);
            return;
        }
        if (stamps.size() >= kMaxFiles)
            stamps.clear();
        stamps[path] = *stamp;
    }
    void failed(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        stamps.erase(path);
    }
    bool unchanged(const std::string& path)
    {
        const std::optional<FileStamp> stamp = stampOf(path);
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = stamps.find(path);
        return stamp && found != stamps.end() && found->second == *stamp;
    }

private:
    static constexpr size_t kMaxFiles = 4096;
    std::mutex mutex;
    std::unordered_map<std::string, FileStamp> stamps;
};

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
    std::unique_ptr<CAudioFileReadBase> reader(createAudioFileRead(widen(path)));
    if (reader != nullptr)
        OpenedFiles::shared().opened(path);
    else
        OpenedFiles::shared().failed(path);
    return reader;
}

bool VRLHostSongLoader::canOpen(const std::string& path)
{
    // A file a reader opened and that has not changed since opens again: the files of a loaded song are asked
    // about at every move between them, while the song reader holds them open.
    return OpenedFiles::shared().unchanged(path) || openReader(path) != nullptr;
}

VRLHostSongLoader::Loaded VRLHostSongLoader::load(const VRLSongIdentifier& song)
{
    Loaded loaded;
    std::string mainPath;
    std::vector<std::string> candidates;
    std::string libraryFilePath;
    songSources(song, mainPath, candidates, libraryFilePath);
    loaded.filePath = song.isiPodLibrary ? mainPath : libraryFilePath;

    // The main file is opened once: its reader serves as the candidate of the same path, and builds the track
    // information of a song that is not played gapless. (Opening can mean reading the whole file: a FLAC stream
    // whose header gives no length is decoded to find it.)
    std::unique_ptr<CAudioFileReadBase> mainReader = openReader(mainPath);
    if (mainReader == nullptr)
        return loaded;
    CAudioFileReadBase* mainInput = mainReader.get();

    std::vector<std::unique_ptr<CAudioFileReadBase>> readers;
    for (const std::string& path : candidates) {
        std::unique_ptr<CAudioFileReadBase> reader =
            path == mainPath && mainReader != nullptr ? std::move(mainReader) : openReader(path);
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
    const bool grouped = CGaplessSongRead::canPlayGapless(inputs);
    if (grouped) {
        CGaplessSongRead group;
        if (group.openSongs(inputs, false) && group.getMergedInfo() != nullptr)
            loaded.info = std::make_unique<Melvane::TrackInfo>(*group.getMergedInfo());
    }
    if (loaded.info == nullptr) {
        // A group that did not open may have read from the readers: the main file is then opened afresh.
        std::unique_ptr<CAudioFileReadBase> reopened = grouped ? openReader(mainPath) : nullptr;
        if (CAudioFileReadBase* reader = grouped ? reopened.get() : mainInput)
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
