#include "app/browser/VRLHiResAlbumTracksData.h"

#include "app/browser/VRLListTexts.h"

#include "app/host/VRLHost.h"

#include <cstdio>

VRLHiResAlbumTracksData::VRLHiResAlbumTracksData(SongLibrary& library, VRLHost* host, Variant variant,
                                                 const std::vector<SongArray>& albums)
    : VRLHiResSongRowsData(host, false, library, queueLabel(this)), kind(variant), data(albums)
{
}

std::string VRLHiResAlbumTracksData::queueLabel(const void* screen)
{
    // One queue per screen, told apart by the screen's address.
    char address[32];
    std::snprintf(address, sizeof address, "%p", screen);
    std::string label(VRLHost::kApplicationIdentifier);
    label.append(".hiresartistsalbum.artworkretriever.").append(address);
    return label;
}

void VRLHiResAlbumTracksData::loadData()
{
    for (SongArray& album : data)
        std::erase_if(album, [this](const SongPropertyPtr& song) {
            return song == nullptr || !lib.existSong(song->identifier());
        });
    std::erase_if(data, [](const SongArray& album) { return album.empty(); });
}

bool VRLHiResAlbumTracksData::hasSongLeft() const
{
    for (const SongArray& album : data)
        for (const SongPropertyPtr& song : album)
            if (song != nullptr && lib.existSong(song->identifier()))
                return true;
    return false;
}

int64_t VRLHiResAlbumTracksData::numberOfRows(int64_t section) const
{
    return section >= 0 && section < numberOfSections() ? static_cast<int64_t>(data[section].size()) : 0;
}

SongPropertyPtr VRLHiResAlbumTracksData::headerSong(int64_t section) const
{
    return numberOfRows(section) > 0 ? data[section].front() : nullptr;
}

VRLHiResAlbumTracksData::HeaderTexts VRLHiResAlbumTracksData::headerTexts(int64_t section) const
{
    HeaderTexts texts;
    const SongPropertyPtr first = headerSong(section);
    if (first == nullptr)
        return texts;
    texts.hasAlbum = true;
    texts.albumTitle = first->validatedAlbumTitle();
    if (kind == Variant::Formats)
        texts.albumArtist = first->validatedAlbumArtist();
    texts.songCountAndMinutes = describeSongs(data[section]);
    if (first->year() != 0)
        texts.year = std::to_string(first->year());
    return texts;
}

const SongProperty* VRLHiResAlbumTracksData::retrieveSong(int64_t section, int64_t row) const
{
    if (row < 0 || row >= numberOfRows(section))
        return nullptr;
    return data[section][row].get();
}

std::optional<VRLHiResAlbumTracksData::RowTexts> VRLHiResAlbumTracksData::rowTexts(int64_t section, int64_t row) const
{
    const SongProperty* song = retrieveSong(section, row);
    if (song == nullptr)
        return std::nullopt;
    return RowTexts{VRLListTexts::trackNumber2String(song->trackNumber()), song->title(),
                    VRLListTexts::interval2String(song->playbackDuration()), song->format()};
}

bool VRLHiResAlbumTracksData::removeSongRow(int64_t section, int64_t row)
{
    data[section].erase(data[section].begin() + row);
    return true;
}

bool VRLHiResAlbumTracksData::selectTableByIndexPath(int64_t section, int64_t row)
{
    if (retrieveSong(section, row) == nullptr)
        return false;
    const SongPropertyPtr tapped = data[section][row];
    SongArray list;
    for (const SongArray& album : data)
        list.insert(list.end(), album.begin(), album.end());
    return playFromList(playbackHost(), lib, *tapped, list, VRLSongListTypeAlbum);
}
