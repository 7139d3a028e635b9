#pragma once
// The data of the media-library Artists page: the album artists of the songs on the device, filed under the
// head of their sort name (else their name without a leading article, upper-cased), in the query's order inside
// a section; each row with its name and "A album(s), S song(s)"; and the albums a tap opens.
#include "app/browser/VRLMediaListData.h"
#include "app/browser/VRLiPodLibraryArtistsAlbumsData.h"

#include <memory>
#include <optional>

class VRLiPodLibraryArtistsData : public VRLMediaListData<VRLMediaList::Collection>
{
public:
    /// Loads at once.
    explicit VRLiPodLibraryArtistsData(VRLListSections heads = VRLListSections());

    /// loadArtists: rebuilds the sections from the media library.
    void loadArtists();
    /// After a change of the media library (the screen first pops to itself): loads again.
    void libraryDidChange() { loadArtists(); }

    /// The artist's collection at a row, or null.
    VRLMediaList::Collection retrieveArtist(int64_t section, int64_t row) const;
    /// The albums of an album artist on the device, one collection per album in the query's order. An absent
    /// or empty name gives the albums' songs that have no album artist.
    static std::vector<VRLMediaList::Collection> collectAlbumsByAlbumArtist(const std::optional<std::string>& name);

    struct Row {
        VRLMediaList::Item item; ///< the representative item (the row's artwork)
        std::string name;
        std::string description;
    };
    std::optional<Row> rowAt(int64_t section, int64_t row) const;
    /// The row's artwork (the default artist image when the item has none).
    juce::Image retrieveArtworkImage(const MPMediaItem* item) const;

    /// selectTableByIndex: the album tracks data to push, titled with the artist's name; null without an
    /// artist.
    std::unique_ptr<VRLiPodLibraryArtistsAlbumsData> selectTableByIndex(int64_t section, int64_t row) const;
};
