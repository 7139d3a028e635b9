#pragma once
// Finds the artwork image of a song, wherever it lives, and hands out the default images of the lists.
// Pictures come, in this order of preference, from the asset metadata of a URL (ID3 and iTunes pictures,
// decoded images kept in a cache of 64 by the MD5 of their bytes), from this program's own image readers (the
// picture in or beside an audio file), and for a media-library song from its item's artwork. Every picture is
// bounded (BoundedImageDecoder) before it is decoded. All methods are thread-safe; a null image means none.
#include "app/library/ArtworkSize.h"
#include "app/library/VRLSongIdentifier.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

class MPMediaItem;

class VRLArtworkRetriever
{
public:
    /// Most decoded asset pictures kept.
    static constexpr size_t artworkCacheLimit = 64;

    // The default images, loaded once from the bundle's images ("ArtworkSongs" ...). Missing ones are null.
    static juce::Image defaultArtwork();
    static juce::Image defaultArtworkPlaylists();
    static juce::Image defaultArtworkArtists();
    static juce::Image defaultArtworkAlbums();
    static juce::Image defaultArtworkSongs();
    static juce::Image defaultArtworkGenres();
    static juce::Image defaultArtworkCompilations();
    static juce::Image defaultArtworkComposers();
    static juce::Image defaultArtworkFormats();
    static juce::Image defaultArtworkSampleRates();

    /// The last artwork picture of the asset metadata of a URL ("file:" or a media-library asset URL) with the
    /// ID3 or iTunes key space. A text that is no such URL (a plain path included) gives none.
    static juce::Image retrieveArtwork_iOS(const std::string& url);
    /// The picture that the image readers find for a path: embedded in an audio file, or a JPEG or PNG file.
    static juce::Image retrieveArtwork_MV(const std::string& path);
    /// retrieveArtwork_iOS, else retrieveArtwork_MV; none for the empty text.
    static juce::Image retrieveWithFilePath(const std::string& pathOrUrl);
    /// The artwork of a song of either library; a media item's own artwork is drawn at the preferred size.
    static juce::Image retrieveWithSongInfo(const VRLSongIdentifier& song, ArtworkSize preferredSize);
    /// The same, with a media item's own artwork at its own size.
    static juce::Image retrieveWithSongInfo(const VRLSongIdentifier& song);
    /// A media item's artwork at the size (its own size when the size is not above 0); none without an item
    /// or artwork.
    static juce::Image retrieveWithMPMediaItem(const MPMediaItem* item, ArtworkSize size);

    /// Images in the asset-picture cache now (tests).
    static size_t artworkCacheCount();

private:
    static juce::Image retrieveWithSongInfoAtSize(const VRLSongIdentifier& song, const ArtworkSize* preferredSize);
};
