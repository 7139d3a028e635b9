#include "app/browser/VRLHiResCompilationsData.h"

#include "app/browser/VRLHiResAlbumsData.h"

#include "app/library/AlbumQuery.h"
#include "app/library/StringArticle.h"

#include "platform/text/StringCompare.h"
#include "platform/text/StringTransform.h"

VRLHiResCompilationsData::VRLHiResCompilationsData(SongLibrary& library)
    : VRLHiResCompilationsData(library, VRLListSections::preferredLanguageIsJapanese())
{
}

VRLHiResCompilationsData::VRLHiResCompilationsData(SongLibrary& library, bool kanaHeads)
    : VRLHiResSectionedData("compilations", kanaHeads, library)
{
}

void VRLHiResCompilationsData::loadData()
{
    std::vector<Filed> filed;
    for (const AlbumPropertyPtr& album : lib.queryAlbums(AlbumQuery::initWithCompilation(true))) {
        const SongPropertyPtr rep = album != nullptr ? album->representativeSong() : nullptr;
        if (rep == nullptr)
            continue;
        const std::string title = rep->validatedAlbumTitle();
        if (title.empty())
            continue;
        const std::string sortText =
            !rep->sortAlbumTitle().empty() ? rep->sortAlbumTitle() : platformtext::uppercaseString(trimArticle(title));
        // Title first, then "(title)by(artist)": the album artist (article set aside) decides between equal titles.
        const std::string trimmedTitle = trimArticle(rep->albumTitle());
        std::string sortKey = platformtext::localizedStandardSortKey(trimmedTitle);
        sortKey.push_back('\0');
        sortKey +=
            platformtext::localizedStandardSortKey("(" + trimmedTitle + ")by(" + trimArticle(rep->albumArtist()) + ")");
        filed.push_back(Filed{album, sectionOfKey(sortText), std::move(sortKey)});
    }
    buildSections(filed, vrlSortKeyLess<Filed>);
}

const AlbumProperty* VRLHiResCompilationsData::retrieveAlbumByNSIndexPath(int64_t section, int64_t row) const
{
    const AlbumPropertyPtr* album = retrieve(section, row);
    return album != nullptr ? album->get() : nullptr;
}

std::string VRLHiResCompilationsData::createDescString(int64_t section, int64_t row) const
{
    const AlbumProperty* album = retrieveAlbumByNSIndexPath(section, row);
    return album != nullptr ? describeSongs(album->songs()) : std::string();
}

std::optional<bool> VRLHiResCompilationsData::isNowPlaying(int64_t section, int64_t row) const
{
    return VRLHiResAlbumsData::albumNowPlaying(retrieveAlbumByNSIndexPath(section, row));
}

bool VRLHiResCompilationsData::isDeletableAlbum(int64_t section, int64_t row) const
{
    const AlbumProperty* album = retrieveAlbumByNSIndexPath(section, row);
    return album != nullptr && lib.isDeletableAlbum(album->albumIdentifier());
}

bool VRLHiResCompilationsData::deleteAlbum(int64_t section, int64_t row)
{
    const AlbumProperty* album = retrieveAlbumByNSIndexPath(section, row);
    if (album == nullptr || !lib.isDeletableAlbum(album->albumIdentifier()) ||
        !lib.deleteAlbum(album->albumIdentifier()))
        return false;
    return removeRecord(section, row);
}

std::optional<VRLHiResPushRequest> VRLHiResCompilationsData::selectTableByIndex(int64_t section, int64_t row) const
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
