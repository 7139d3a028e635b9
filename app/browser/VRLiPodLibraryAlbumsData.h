#pragma once
// The data of the media-library album lists: the Albums page (every album, or those with songs of one genre or
// composer) and the compilations list. Albums are filed under the head of their sort title (else their title
// without a leading article, upper-cased), in the query's order inside a section; a row shows the album's
// title, album artist, "N song(s)[, M min]" and a now-playing mark; a tap opens the album's tracks.
#include "app/browser/VRLMediaListData.h"
#include "app/browser/VRLiPodLibraryArtistsAlbumsData.h"

#include <memory>
#include <optional>

class VRLiPodLibraryAlbumsData : public VRLMediaListData<VRLMediaList::Collection>
{
public:
    enum class Kind {
        Albums,      ///< the albums query, loaded at creation and whenever a filter is set
        Compilations ///< the compilations query, loaded on each appearance and dropped on disappearance
    };

    /// An albums list loads at once; a compilations list waits for its first appearance.
    explicit VRLiPodLibraryAlbumsData(Kind kind = Kind::Albums, VRLListSections heads = VRLListSections());

    Kind kind() const { return listKind; }

    /// The genre every shown album must have songs of; none for no filter. The empty text stands for the
    /// songs without a genre. Setting it loads again.
    void setGenreFiltered(std::optional<std::string> genre);
    void setComposerFiltered(std::optional<std::string> composer);
    const std::optional<std::string>& genreFiltered() const { return genre; }
    const std::optional<std::string>& composerFiltered() const { return composer; }

    /// loadAlbums / reloadCompilations: rebuilds the sections from the media library.
    void loadAlbums();
    /// Drops the sections (a compilations list that disappeared).
    void dropData() { clear(); }
    /// After a change of the media library (the screen first pops to itself). An albums list loads again at once,
    /// shown or not: one made before the Music folder was indexed would otherwise stay empty until the next
    /// change, and a table made later is filled from these sections. A compilations list, which holds sections
    /// only while shown, loads again only when its table exists.
    void libraryDidChange(bool tableExists);

    /// The album at a row, or null.
    VRLMediaList::Collection retrieveAlbum(int64_t section, int64_t row) const;

    struct Row {
        VRLMediaList::Item item; ///< the representative item (the row's artwork)
        std::string albumTitle;
        std::string albumArtist;
        std::string description;
    };
    std::optional<Row> rowAt(int64_t section, int64_t row) const;
    /// The row's artwork (the default album or compilation image when the item has none).
    juce::Image retrieveArtworkImage(const MPMediaItem* item) const;
    /// Marked while a song of the album plays that was started from an album list; none without an album.
    std::optional<bool> isNowPlaying(int64_t section, int64_t row, const VRLMediaList::NowPlaying& now) const;

    /// selectTableByIndex: the album tracks data to push; null without an album. An album list queries the
    /// album again under the list's filters and titles it with the album artist; a compilations list passes
    /// the row's album as it is and titles it with the album title.
    std::unique_ptr<VRLiPodLibraryArtistsAlbumsData> selectTableByIndex(int64_t section, int64_t row) const;

private:
    std::vector<VRLMediaList::Collection> queryAlbums(std::optional<uint64_t> albumPersistentID) const;

    Kind listKind;
    std::optional<std::string> genre;
    std::optional<std::string> composer;
};
