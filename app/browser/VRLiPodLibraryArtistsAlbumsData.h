#pragma once
// The data of the media-library album tracks screen: one section per album given, in that order, each headed
// by the album's artwork, title, song count and minutes, and year; its rows are the album's tracks with track
// number, title, duration and format, dimmed when they cannot be played; the now-playing mark; and the tap,
// which hands every track of every album to the importer as an album list.
#include "app/browser/VRLMediaListData.h"

#include <optional>

class VRLiPodLibraryArtistsAlbumsData
{
public:
    /// initWithAlbums: keeps the albums; nothing else is loaded.
    explicit VRLiPodLibraryArtistsAlbumsData(std::vector<VRLMediaList::Collection> albums);

    /// The title the opening screen gives.
    std::string title;

    static constexpr double kHeaderHeight = 96.0;

    const std::vector<VRLMediaList::Collection>& albums() const { return albumList; }
    int64_t numberOfSections() const { return static_cast<int64_t>(albumList.size()); }
    int64_t numberOfRows(int64_t section) const;
    /// The item of a row, or null when the section, the album or the row is missing.
    VRLMediaList::Item retrieveItem(int64_t section, int64_t row) const;

    struct Header {
        VRLMediaList::Item item; ///< the album's representative item (its artwork at 80 x 80)
        std::string title;
        /// "N song(s)[, M min]": the count of the album's songs on the device, the minutes of the listed tracks.
        std::string description;
        std::optional<std::string> year; ///< absent for year 0
    };
    /// The header of a section; none (background and line only) without an album or representative item.
    std::optional<Header> headerAt(int64_t section) const;
    /// The header's artwork, or the default album image.
    juce::Image retrieveArtworkImage(const MPMediaItem* item) const;

    struct Row {
        std::string trackNumber;
        std::string title;
        std::string duration;
        bool playable = false;
    };
    /// The texts of a track row; none without an item.
    std::optional<Row> rowAt(int64_t section, int64_t row) const;
    std::string formatText(int64_t section, int64_t row) const;
    void lookUpFormat(int64_t section, int64_t row, std::function<bool(uint64_t)> stillShows,
                      std::function<void(const std::string&)> apply);

    /// Marked while the row's song plays with play order 0 and playlist 0 (whatever list started it); none
    /// for a row without an item.
    std::optional<bool> isNowPlaying(int64_t section, int64_t row, const VRLMediaList::NowPlaying& now) const;
    /// selectTableByIndexPath: a playable track goes to the importer with every track of every album.
    VRLMediaList::TapResult selectTableByIndexPath(int64_t section, int64_t row) const;

    const VRLMediaFormatLookup& formats() const { return formatLookup; }

private:
    std::vector<VRLMediaList::Collection> albumList;
    VRLMediaFormatLookup formatLookup{"albums"};
};
