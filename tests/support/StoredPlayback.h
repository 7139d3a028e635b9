#pragma once
// Where playback stands as a stored settings file (defaults.json) holds it, another program's record of it written
// into that file, and the identifiers that the real programs' library gives the songs (as `virelo-cli library` lists
// them), for tests of several programs that share the file. Header only: its users link the settings layer.
#include "app/services/VRLSettingController.h"
#include "app/services/VRLSettingRecord.h"
#include "platform/foundation/PropertyValue.h"
#include "platform/foundation/UserDefaults.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace testsupport
{

struct StoredPlayback {
    uint64_t current = 0;        ///< the current song's identifier (0: none)
    std::vector<uint64_t> order; ///< the list's, in its plain order
    double position = -1;        ///< the place in the song, as a fraction (-1: none stored)
};

inline StoredPlayback storedPlaybackIn(const std::filesystem::path& defaultsFile)
{
    StoredPlayback stored;
    std::ifstream in(defaultsFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto parsed = platform::PropertyValue::fromJson(text);
    const platform::PropertyValue* record = parsed ? parsed->find(VRLSettingRecord::kSettingsKey) : nullptr;
    if (record == nullptr)
        return stored;
    if (const platform::PropertyValue* current = record->find("Current Song Info"); current && current->dataIf())
        stored.current = VRLSettingController::decodeSongRecord(*current->dataIf()).songID;
    if (const platform::PropertyValue* order = record->find("Song Order"); order && order->arrayIf())
        for (const platform::PropertyValue& item : *order->arrayIf())
            stored.order.push_back(item.dataIf() ? VRLSettingController::decodeSongRecord(*item.dataIf()).songID : 0);
    if (const platform::PropertyValue* position = record->find("Current TimeBar Position"))
        stored.position = position->toDouble().value_or(-1);
    return stored;
}

/// Where playback stands as another program on the same settings file stores it (the command-line player beside
/// the window): written by that program's own store, as its settings code writes the record, with one song in its
/// list.
inline void storeOtherProgramsPlayback(const std::filesystem::path& file, const VRLSongIdentifier& current,
                                       float position)
{
    platform::UserDefaults other(file);
    platform::PropertyValue::Dictionary record =
        other.dictionaryForKey(VRLSettingRecord::kSettingsKey).value_or(platform::PropertyValue::Dictionary());
    const auto data = [](const VRLSongIdentifier& s) {
        const VRLSettingController::SongRecord bytes = VRLSettingController::encodeSongRecord(s);
        return platform::PropertyValue(platform::PropertyValue::Data(bytes.begin(), bytes.end()));
    };
    record["Current Song Info"] = data(current);
    record["Current TimeBar Position"] = position;
    record["Song Order"] = platform::PropertyValue::Array{data(current)};
    record.erase("Shuffled Song Order");
    record["SongList Type,"] = 0;
    record["SongList SortType,"] = 1;
    other.setObject(record, VRLSettingRecord::kSettingsKey);
}

/// The identifier of each song a listing of `virelo-cli library` names, by its path (read as text: an identifier
/// may not fit a signed number).
inline std::map<std::string, uint64_t> libraryIdentifiersIn(const std::filesystem::path& listing)
{
    std::map<std::string, uint64_t> ids;
    std::ifstream in(listing);
    const std::regex song("\"path\":\"([^\"]*)\".*\"identifier\":([0-9]+)");
    for (std::string line; std::getline(in, line);)
        if (std::smatch m; std::regex_search(line, m, song))
            ids[m[1].str()] = std::stoull(m[2].str());
    return ids;
}

} // namespace testsupport
