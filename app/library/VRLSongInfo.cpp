#include "app/library/VRLSongInfo.h"

#include "app/library/DocumentsRelativePath.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/MPMediaItemNelto.h"
#include "app/library/StringArticle.h"
#include "app/library/VRLApplicationPaths.h"
#include "app/library/VRLArtworkRetriever.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaPropertyPredicate.h"
#include "platform/mediaplayer/MPMediaQuery.h"

#include <cmath>

namespace
{

int64_t nonNegative(int64_t value)
{
    return value < 0 ? 0 : value;
}

// Media-library numbers are unsigned; beyond the signed range they are no real disc or track numbers.
int64_t fromUnsigned(uint64_t value)
{
    return value > static_cast<uint64_t>(INT64_MAX) ? 0 : static_cast<int64_t>(value);
}

} // namespace

VRLSongInfo::VRLSongInfo() = default;

VRLSongInfo::VRLSongInfo(const VRLSongIdentifier& song) : songInfo_(song)
{
    resolve();
}

VRLSongInfo::VRLSongInfo(std::shared_ptr<const MPMediaItem> item, const VRLPlaylistIdentifier& playlistInfo)
    : mediaItemIPod(std::move(item))
{
    songInfo_.isEmpty = false;
    songInfo_.isiPodLibrary = true;
    songInfo_.songID = mediaItemIPod != nullptr ? mediaItemIPod->persistentID() : 0;
    songInfo_.filePath = mediaItemIPod != nullptr ? mediaItemIPod->assetURL().value_or(std::string()) : std::string();
    songInfo_.playlistInfo = playlistInfo;
    songInfo_.playlistInfo.isEmpty = false;
}

void VRLSongInfo::setSongInfo(const VRLSongIdentifier& song)
{
    songInfo_ = song;
    resolve();
}

void VRLSongInfo::resolve()
{
    if (songInfo_.isiPodLibrary) {
        MPMediaQuery query = MPMediaQuery::songsQuery();
        query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(MPMediaPropertyValue(songInfo_.songID),
                                                                              MPMediaItemPropertyPersistentID));
        const auto items = query.items();
        mediaItemIPod = items.empty() ? nullptr : items.front();
    } else {
        songPropertyHiRes_ =
            HighResolutionSongLibrary::sharedInstance().queryOneSong(SongQuery::initWithFilePath(songInfo_.filePath));
    }
}

// The source that counts: the media item for a media-library song (song set to null), else the hi-res record
// (null result). Both null when unresolved.
const MPMediaItem* VRLSongInfo::hiResOrMedia(const SongProperty*& song) const
{
    song = nullptr;
    if (songInfo_.isiPodLibrary)
        return mediaItemIPod.get();
    song = songPropertyHiRes_.get();
    return nullptr;
}

std::string VRLSongInfo::title() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return item->title().value_or(std::string());
    return song != nullptr ? song->title() : std::string();
}

std::string VRLSongInfo::artist() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return trimSpace(item->artist().value_or(std::string()));
    return song != nullptr ? trimSpace(song->artist()) : std::string();
}

std::string VRLSongInfo::validatedArtist() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return trimSpace(MPMediaItemNelto::validatedArtist(*item));
    return song != nullptr ? trimSpace(song->validatedArtist()) : std::string();
}

std::string VRLSongInfo::albumArtist() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return trimSpace(item->albumArtist().value_or(std::string()));
    return song != nullptr ? trimSpace(song->albumArtist()) : std::string();
}

std::string VRLSongInfo::validatedAlbumArtist() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return MPMediaItemNelto::validatedAlbumArtist(*item);
    return song != nullptr ? song->validatedAlbumArtist() : std::string();
}

std::string VRLSongInfo::albumTitle() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return item->albumTitle().value_or(std::string());
    return song != nullptr ? song->albumTitle() : std::string();
}

std::string VRLSongInfo::validatedAlbumTitle() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return MPMediaItemNelto::validatedAlbumTitle(*item);
    return song != nullptr ? song->validatedAlbumTitle() : std::string();
}

bool VRLSongInfo::compilation() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return item->isCompilation();
    return song != nullptr && song->compilation();
}

double VRLSongInfo::playbackDuration() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return item->playbackDuration();
    return song != nullptr ? song->playbackDuration() : 0.0;
}

int64_t VRLSongInfo::discNumber() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return fromUnsigned(item->discNumber());
    return song != nullptr ? nonNegative(song->discNumber()) : 0;
}

int64_t VRLSongInfo::trackNumber() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return fromUnsigned(item->albumTrackNumber());
    return song != nullptr ? nonNegative(song->trackNumber()) : 0;
}

std::optional<std::string> VRLSongInfo::genre() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return item->genre();
    return song != nullptr ? std::optional<std::string>(song->genre()) : std::nullopt;
}

std::string VRLSongInfo::composer() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return item->composer().value_or(std::string());
    return song != nullptr ? song->composer() : std::string();
}

int64_t VRLSongInfo::year() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return MPMediaItemNelto::year(*item);
    return song != nullptr ? song->year() : 0;
}

std::string VRLSongInfo::format() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return MPMediaItemNelto::format(*item);
    return song != nullptr ? song->format() : std::string();
}

std::string VRLSongInfo::filePath() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return item->assetURL().value_or(std::string());
    return song != nullptr ? song->filePath().value_or(std::string()) : std::string();
}

uint64_t VRLSongInfo::sampleRate() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return MPMediaItemNelto::sampleRate(*item);
    return song != nullptr ? song->sampleRate() : 0;
}

uint64_t VRLSongInfo::bitDepth() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return MPMediaItemNelto::bitDepth(*item);
    return song != nullptr ? song->bitDepth() : 0;
}

uint64_t VRLSongInfo::bitRate() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song)) {
        // Toward zero; a negative or non-finite rate gives 0.
        const float rate = MPMediaItemNelto::bitRate(*item);
        if (!std::isfinite(rate) || rate <= 0.0f)
            return 0;
        return rate >= 18446744073709551615.0f ? UINT64_MAX : static_cast<uint64_t>(rate);
    }
    return song != nullptr ? song->bitRate() : 0;
}

bool VRLSongInfo::isLossless() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return MPMediaItemNelto::isLossless(*item);
    return song != nullptr ? song->isLossless() : true;
}

std::string VRLSongInfo::sortTitle() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return MPMediaItemNelto::sortTitle(*item).value_or(std::string());
    return song != nullptr ? song->sortTitle() : std::string();
}

std::string VRLSongInfo::sortArtist() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return MPMediaItemNelto::sortArtist(*item).value_or(std::string());
    return song != nullptr ? song->sortArtist() : std::string();
}

std::string VRLSongInfo::sortAlbumTitle() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return MPMediaItemNelto::sortAlbumTitle(*item).value_or(std::string());
    return song != nullptr ? song->sortAlbumTitle() : std::string();
}

std::string VRLSongInfo::sortAlbumArtist() const
{
    const SongProperty* song;
    if (const MPMediaItem* item = hiResOrMedia(song))
        return MPMediaItemNelto::sortAlbumArtist(*item).value_or(std::string());
    return song != nullptr ? song->sortAlbumArtist() : std::string();
}

juce::Image VRLSongInfo::retrieveArtwork(ArtworkSize preferredSize) const
{
    std::string path;
    if (songInfo_.isiPodLibrary) {
        path = songInfo_.filePath;
    } else if (songInfo_.songID != 0) {
        const SongPropertyPtr record =
            HighResolutionSongLibrary::sharedInstance().queryOneSong(SongQuery::initWithFilePath(songInfo_.filePath));
        // A catalogue path is opened only while it stays inside Documents.
        const std::string documents = VRLApplicationPaths::documentsDirectory();
        if (record != nullptr && record->filePath().has_value() &&
            DocumentsRelativePath::existsAsFile(documents, *record->filePath()))
            path = DocumentsRelativePath::join(documents, *record->filePath());
    }
    if (!path.empty()) {
        juce::Image image = VRLArtworkRetriever::retrieveWithFilePath(path);
        if (image.isValid())
            return image;
    }
    return VRLArtworkRetriever::retrieveWithSongInfo(songInfo_, preferredSize);
}

bool VRLSongInfo::existAudioFile() const
{
    if (songInfo_.isiPodLibrary || songPropertyHiRes_ == nullptr)
        return false;
    return HighResolutionSongLibrary::sharedInstance().existSong(songPropertyHiRes_->identifier());
}

bool VRLSongInfo::isDeletableAudioFile() const
{
    if (songInfo_.isiPodLibrary || songPropertyHiRes_ == nullptr)
        return false;
    return HighResolutionSongLibrary::sharedInstance().isDeletableSong(songPropertyHiRes_->identifier());
}

bool VRLSongInfo::deleteAudioFile() const
{
    if (songInfo_.isiPodLibrary || songPropertyHiRes_ == nullptr)
        return false;
    if (!HighResolutionSongLibrary::sharedInstance().deleteSong(songPropertyHiRes_->identifier()))
        return false;
    _notifyDocumentsContentsDidUpdate();
    return true;
}

void VRLSongInfo::_notifyDocumentsContentsDidUpdate()
{
    dispatch::mainQueue().after(0.5, [] {
        platform::NotificationCenter::defaultCenter().post(HighResolutionSongLibrary::songsUpdatedNotification);
    });
}
