#pragma once
// The data of the media-library genres and composers lists (one implementation, the kind as a parameter):
// the genres (or composers) of the songs on the device, filed under the head of the upper-cased genre (or the
// composer's sort name, else the upper-cased composer), in the query's order inside a section; each row with
// the name, "N song(s)[, M min]" and the artwork of its most played song; a tap opens the albums of that genre
// or composer. The list is loaded on each appearance and dropped on disappearance.
#include "app/browser/VRLMediaListData.h"
#include "app/browser/VRLiPodLibraryAlbumsData.h"

#include <memory>
#include <optional>

class VRLiPodLibraryCategoriesData : public VRLMediaListData<VRLMediaList::Collection>
{
public:
    enum class Kind { Genres, Composers };

    /// Nothing is loaded until the first appearance.
    explicit VRLiPodLibraryCategoriesData(Kind kind, VRLListSections heads = VRLListSections());

    Kind kind() const { return listKind; }

    /// reloadGenres / reloadComposers: rebuilds the sections from the media library.
    void reload();
    /// Drops the sections (the screen disappeared).
    void dropData() { clear(); }

    /// retrieveMediaItemCollection: the genre's (composer's) songs at a row, or null.
    VRLMediaList::Collection retrieveMediaItemCollection(int64_t section, int64_t row) const;

    struct Row {
        std::string name;               ///< the genre or composer as tagged ("" when it has none)
        std::string description;        ///< "N song(s)[, M min]"
        VRLMediaList::Item artworkItem; ///< the most played song, the later one on a tie
    };
    std::optional<Row> rowAt(int64_t section, int64_t row) const;
    /// The row's artwork (the default genre or composer image when the item has none).
    juce::Image retrieveArtworkImage(const MPMediaItem* item) const;

    /// selectTableByIndex: the albums data to push, filtered to the row's genre (composer) and titled with
    /// it. The row without a name opens the albums of the songs without a genre (composer). Null without a row.
    std::unique_ptr<VRLiPodLibraryAlbumsData> selectTableByIndex(int64_t section, int64_t row) const;
    /// The title of the albums screen a tap on the row opens.
    std::string titleForRow(int64_t section, int64_t row) const;

private:
    std::string nameOf(const MPMediaItem& item) const;

    Kind listKind;
};
