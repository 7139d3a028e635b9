#include "app/browser/VRLHiResAlbumsData.h"

#include "app/host/VRLHost.h"
#include "app/library/StringArticle.h"

#include "platform/text/StringTransform.h"

VRLHiResAlbumRows::VRLHiResAlbumRows(const std::string& screenName, bool kanaHeads, SongLibrary& library,
                                     VRLHost* playback)
    : VRLHiResSectionedData(screenName, kanaHeads, library), host(playback)
{
}

VRLHiResAlbumsData::VRLHiResAlbumsData(SongLibrary& library, VRLHost* host)
    : VRLHiResAlbumsData(library, VRLListSections::preferredLanguageIsJapanese(), host)
{
}

VRLHiResAlbumsData::VRLHiResAlbumsData(SongLibrary& library, bool kanaHeads, VRLHost* host)
    : VRLHiResAlbumRows("albums", kanaHeads, library, host)
{
    popsOnLibraryChange = true;
    loadData();
    startObservingLibrary();
}

void VRLHiResAlbumsData::setGenreFiltered(std::optional<std::string> value)
{
    genre = std::move(value);
    loadData();
}

std::string VRLHiResAlbumsData::keyOfAlbum(const AlbumProperty& album)
{
    const SongPropertyPtr rep = album.representativeSong();
    if (rep == nullptr)
        return {};
    if (!rep->sortAlbumTitle().empty())
        return rep->sortAlbumTitle();
    // The title the row shows: an album without an album tag shows, and is filed by, its folder's name.
    return platformtext::uppercaseString(trimArticle(rep->validatedAlbumTitle()));
}

std::string VRLHiResAlbumsData::createDescString(const SongArray& songs)
{
    return describeSongs(songs);
}

std::optional<bool> VRLHiResAlbumRows::albumNowPlaying(const VRLHost* host, const AlbumProperty* album)
{
    if (host == nullptr)
        return false;
    const VRLSongIdentifier current = host->getCurrentSongIdentifier();
    if (current.isiPodLibrary || current.playlistInfo.songListType != VRLSongListTypeAlbum)
        return false;
    if (album == nullptr)
        return std::nullopt;
    for (const SongPropertyPtr& song : album->songs())
        if (song != nullptr && song->identifier() == current.songID)
            return host->getPlayerStatus() == VRLPlayerStatus::Play;
    return false;
}

void VRLHiResAlbumsData::loadData()
{
    std::vector<Filed> filed;
    partAlbums.clear();
    for (AlbumPropertyPtr album : lib.allAlbums()) {
        if (album == nullptr)
            continue;
        if (genre.has_value()) {
            // Songs are tagged one by one: an album lists under each of its songs' genres, with those songs.
            SongArray ofGenre;
            for (const SongPropertyPtr& song : album->songs())
                if (song != nullptr && song->genre() == *genre)
                    ofGenre.push_back(song);
            if (ofGenre.empty())
                continue;
            if (ofGenre.size() != album->songs().size()) {
                album = album->copy();
                album->setSongs(std::move(ofGenre));
                partAlbums.insert(album.get());
            }
        }
        filed.push_back(Filed{album, sectionOfKey(keyOfAlbum(*album)), {}});
    }
    buildSections(filed, nullptr); // the library's order stays within a section
}

bool VRLHiResAlbumsData::holdsWholeAlbum(const AlbumProperty& album) const
{
    return partAlbums.count(&album) == 0;
}

const AlbumProperty* VRLHiResAlbumRows::retrieveAlbumByNSIndexPath(int64_t section, int64_t row) const
{
    const AlbumPropertyPtr* album = retrieve(section, row);
    return album != nullptr ? album->get() : nullptr;
}

std::optional<bool> VRLHiResAlbumRows::isNowPlaying(int64_t section, int64_t row) const
{
    return albumNowPlaying(host, retrieveAlbumByNSIndexPath(section, row));
}

bool VRLHiResAlbumRows::isDeletableAlbum(int64_t section, int64_t row) const
{
    const AlbumProperty* album = retrieveAlbumByNSIndexPath(section, row);
    return album != nullptr && holdsWholeAlbum(*album) && lib.isDeletableAlbum(album->albumIdentifier());
}

bool VRLHiResAlbumRows::deleteAlbum(int64_t section, int64_t row)
{
    const AlbumProperty* album = retrieveAlbumByNSIndexPath(section, row);
    if (album == nullptr || !holdsWholeAlbum(*album) || !lib.isDeletableAlbum(album->albumIdentifier()) ||
        !lib.deleteAlbum(album->albumIdentifier()))
        return false;
    return removeRecord(section, row);
}

std::optional<VRLHiResPushRequest> VRLHiResAlbumRows::selectTableByIndex(int64_t section, int64_t row) const
{
    const AlbumProperty* album = retrieveAlbumByNSIndexPath(section, row);
    if (album == nullptr)
        return std::nullopt;
    VRLHiResPushRequest request;
    request.screen = VRLHiResPushRequest::Screen::ArtistsAlbums;
    request.title = album->albumTitle().value_or(std::string());
    request.albums.push_back(album->songs());
    return request;
}
