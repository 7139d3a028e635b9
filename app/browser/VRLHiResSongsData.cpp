/*
 * Keeps the sectioned song rows, the song count and an optional format filter. Each load walks the
 * whole library, drops absent songs and those of another format, files the rest by keyOfSong and
 * then sorts them. The footer reads the count of that load, and a tap plays the song from the rows
 * as they stand.
 */
#include "app/browser/VRLHiResSongsData.h"

#include "app/browser/VRLListTexts.h"

#include "app/library/StringArticle.h"

#include "platform/text/StringCompare.h"
#include "platform/text/StringTransform.h"

VRLHiResSongsData::VRLHiResSongsData(SongLibrary& library, VRLHost* host)
    : VRLHiResSongsData(library, VRLListSections::preferredLanguageIsJapanese(), host)
{
}

VRLHiResSongsData::VRLHiResSongsData(SongLibrary& library, bool kanaHeads, VRLHost* host)
    : VRLHiResSongRowsData(host, "hiressongs", kanaHeads, library)
{
    // During construction a virtual call reaches this class's own loadData, not an override in a
    // subclass.
    loadData();
    startObservingLibrary();
}

void VRLHiResSongsData::setFormatFiltered(std::optional<std::string> value)
{
    format = std::move(value);
    loadData();
}

std::string VRLHiResSongsData::keyOfSong(const SongProperty& song)
{
    std::string key = platformtext::uppercaseString(trimArticle(song.sortTitle()));
    // Also covers a sort title that is empty once its article is removed, not just a missing one.
    if (key.empty())
        key = platformtext::uppercaseString(trimArticle(song.title()));
    return key;
}

void VRLHiResSongsData::loadData()
{
    count = 0;
    std::vector<Filed> filed;
    for (const SongPropertyPtr& song : lib.allSongs()) {
        if (song == nullptr || !lib.existSong(song->identifier()))
            continue;
        if (format.has_value() && *format != song->format())
            continue;
        // A title made only of punctuation and symbols has no letter to file it under: it goes under "#" and
        // is counted, as on every other list.
        const size_t section = sectionOfKey(keyOfSong(*song));
        // The section comes from the sort title but the order from the displayed title. The sort
        // key is computed once per song here, so sorting need not rebuild it at each comparison.
        filed.push_back(Filed{song, section, platformtext::localizedStandardSortKey(trimArticle(song->title()))});
        ++count;
    }
    buildSections(filed, vrlSortKeyLess<Filed>);
}

std::string VRLHiResSongsData::footerText() const
{
    return VRLListTexts::songCountFooter(count);
}

const SongProperty* VRLHiResSongsData::retrieveSong(int64_t section, int64_t row) const
{
    const SongPropertyPtr* song = retrieve(section, row);
    return song != nullptr ? song->get() : nullptr;
}

bool VRLHiResSongsData::selectTableByIndex(int64_t section, int64_t row)
{
    const SongPropertyPtr* song = retrieve(section, row);
    if (song == nullptr)
        return false;
    const SongPropertyPtr tapped = *song; // the list below is built from the same records
    return playFromList(playbackHost(), lib, *tapped, allRecords(), VRLSongListTypeSongs);
}
