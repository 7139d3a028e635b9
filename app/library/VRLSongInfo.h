#pragma once
// A read-only view of one song of either library, built from a song identifier or a media item: the same
// texts and numbers with the same fall-backs whichever library holds the song, its artwork, and the test,
// guard and deletion of a hi-res file. Which library counts is decided by the identifier's isiPodLibrary; an
// unresolved song gives the empty values ("" texts, 0 numbers, false flags, isLossless true, genre absent).
// No lock: one thread uses an object at a time; the library calls take the library's own lock.
#include "app/library/ArtworkSize.h"
#include "app/library/SongProperty.h"
#include "app/library/VRLSongIdentifier.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class MPMediaItem;

class VRLSongInfo
{
public:
    /// The empty identifier, no song.
    VRLSongInfo();
    /// initWithSongInfo: keeps a copy of the identifier and resolves the song (a hi-res song by its path in the
    /// hi-res library, a media-library song by its persistent identifier).
    explicit VRLSongInfo(const VRLSongIdentifier& song);
    /// initWithMediaItem: a media-library song made from its item and the list it was chosen from.
    VRLSongInfo(std::shared_ptr<const MPMediaItem> item, const VRLPlaylistIdentifier& playlistInfo);

    /// A copy of the identifier.
    VRLSongIdentifier songInfo() const { return songInfo_; }
    /// Replaces the identifier and resolves the song again.
    void setSongInfo(const VRLSongIdentifier& song);
    /// The media item (null for a hi-res song that never was one).
    std::shared_ptr<const MPMediaItem> mediaItem() const { return mediaItemIPod; }
    /// The hi-res record (null unless resolved).
    SongPropertyPtr songPropertyHiRes() const { return songPropertyHiRes_; }

    std::string title() const;
    /// Trimmed of blanks at both ends.
    std::string artist() const;
    std::string validatedArtist() const;
    std::string albumArtist() const;
    std::string validatedAlbumArtist() const;
    std::string albumTitle() const;
    std::string validatedAlbumTitle() const;
    bool compilation() const;
    double playbackDuration() const;
    /// 0 for a negative number.
    int64_t discNumber() const;
    int64_t trackNumber() const;
    /// Absent when the source gives none.
    std::optional<std::string> genre() const;
    std::string composer() const;
    int64_t year() const;
    std::string format() const;
    /// The path relative to Documents (hi-res) or the asset URL (media library).
    std::string filePath() const;
    uint64_t sampleRate() const;
    uint64_t bitDepth() const;
    uint64_t bitRate() const;
    bool isLossless() const;
    std::string sortTitle() const;
    std::string sortArtist() const;
    std::string sortAlbumTitle() const;
    std::string sortAlbumArtist() const;

    /// The song's artwork: through its file first, then as VRLArtworkRetriever finds it for the identifier at
    /// the preferred size. Reads files: call it off the main thread when it matters.
    juce::Image retrieveArtwork(ArtworkSize preferredSize) const;
    /// False for a media-library song; for a hi-res song whether its file exists.
    bool existAudioFile() const;
    bool isDeletableAudioFile() const;
    /// Deletes a hi-res song's file; on success "VRLHiResSongsUpdated" follows 0.5 s later on the main queue.
    bool deleteAudioFile() const;

private:
    void resolve();
    const MPMediaItem* hiResOrMedia(const SongProperty*& song) const;
    static void _notifyDocumentsContentsDidUpdate();

    VRLSongIdentifier songInfo_;
    SongPropertyPtr songPropertyHiRes_;
    std::shared_ptr<const MPMediaItem> mediaItemIPod;
};
