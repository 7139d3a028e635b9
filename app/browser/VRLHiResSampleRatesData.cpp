/*
 * Groups the present songs by sample rate and makes one row of each rate. loadData fills two maps
 * under the same decimal key, the songs and their description, and passes the keys on to be placed
 * in sections. The row getters first turn a path into its key and then look the key up in a map. A
 * tap takes another way: it asks the library for the albums at the rate instead of using the
 * grouped songs.
 */
#include "app/browser/VRLHiResSampleRatesData.h"

#include "app/browser/VRLHiResFormatsData.h"

#include "app/library/AlbumQuery.h"

#include "engine/foundation/util/FormatHelpers.h"

#include "platform/text/StringTransform.h"

#include <cstdlib>

VRLHiResSampleRatesData::VRLHiResSampleRatesData(SongLibrary& library)
    : VRLHiResSectionedData("sampleRates", false, library)
{
}

std::string VRLHiResSampleRatesData::sampleRateFormatString(uint64_t rate)
{
    // Only the low 32 bits count, read as signed: 44100 gives "44100", while 3000000000 gives
    // "-1294967296". selectTableByIndex undoes this with the opposite cast, so the two must change
    // together.
    return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(rate)));
}

std::string VRLHiResSampleRatesData::rateText(const std::string& key)
{
    return formatSampleRate(static_cast<double>(std::atoll(key.c_str())), true).toStdString();
}

void VRLHiResSampleRatesData::loadData()
{
    dict.clear();
    std::vector<std::string> order;
    for (const SongPropertyPtr& song : lib.allSongs()) {
        if (song == nullptr || !lib.existSong(song->identifier()))
            continue;
        const std::string key = sampleRateFormatString(song->sampleRate());
        // Inserts only on the first song of a rate, so order holds each key once: songs at 44100,
        // 96000 and 44100 give two keys, the first with two songs.
        auto [it, added] = dict.try_emplace(key);
        if (added)
            order.push_back(key);
        it->second.push_back(song);
    }
    std::vector<Filed> filed;
    sampleRateDescs.clear();
    // A second pass, because a description needs the complete group of its rate.
    for (const std::string& key : order) {
        sampleRateDescs[key] = describeSongs(dict[key]);
        filed.push_back(Filed{key, VRLHiResFormatsData::sectionOfName(sectionTitles(), key), {}});
    }
    buildSections(
        filed,
        [](const Filed& a, const Filed& b) { return std::atoll(a.record.c_str()) > std::atoll(b.record.c_str()); },
        true);
}

void VRLHiResSampleRatesData::dropAll()
{
    // The rows and both maps belong to one load and are emptied together.
    dropData();
    dict.clear();
    sampleRateDescs.clear();
}

std::optional<std::string> VRLHiResSampleRatesData::retrieveSampleRateString(int64_t section, int64_t row) const
{
    const std::string* key = retrieve(section, row);
    return key != nullptr ? std::optional<std::string>(*key) : std::nullopt;
}

std::string VRLHiResSampleRatesData::retrieveSampleRateDescription(int64_t section, int64_t row) const
{
    const std::string* key = retrieve(section, row);
    if (key == nullptr)
        return {};
    const auto it = sampleRateDescs.find(*key);
    return it != sampleRateDescs.end() ? it->second : std::string();
}

SongPropertyPtr VRLHiResSampleRatesData::representativeSong(int64_t section, int64_t row) const
{
    const std::string* key = retrieve(section, row);
    if (key == nullptr)
        return nullptr;
    const auto it = dict.find(*key);
    return it != dict.end() && !it->second.empty() ? it->second.front() : nullptr;
}

std::optional<VRLHiResPushRequest> VRLHiResSampleRatesData::selectTableByIndex(int64_t section, int64_t row) const
{
    const std::string* key = retrieve(section, row);
    if (key == nullptr)
        return std::nullopt;
    std::vector<SongArray> albums;
    // Turns the key back into the unsigned rate: "-1294967296" becomes 3000000000 again.
    const auto rate = static_cast<uint64_t>(static_cast<uint32_t>(std::atoll(key->c_str())));
    for (const AlbumPropertyPtr& album : lib.queryAlbums(AlbumQuery::initWithSampleRate(rate)))
        if (album != nullptr && !album->songs().empty())
            albums.push_back(album->songs());
    // With no album left that has songs, the tap opens nothing instead of an empty screen.
    if (albums.empty())
        return std::nullopt;
    VRLHiResFormatsData::sortAlbums(albums);
    VRLHiResPushRequest request;
    request.screen = VRLHiResPushRequest::Screen::FormatsAlbums;
    request.title = rateText(*key);
    request.albums = std::move(albums);
    return request;
}
