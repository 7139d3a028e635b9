#pragma once
// The stored playback settings: one dictionary of 19 keys, kept in the user defaults under "Virelo Settings".
// The record holds the dictionary in memory, knows the keys by index, builds the defaults and reads and writes
// the user defaults. Six of its entries tell where playback stands (the current song, the position, both song
// orders, the list's type and its sort): once this program's host owns them, every save writes those six from this
// dictionary, changed or not, so that the file holds one program's whole and never one program's position under
// another's song; until then its saves leave the song, its orders and the position as they are. It belongs to the
// main thread.
#include "platform/foundation/PropertyValue.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class VRLSettingRecord
{
public:
    /// The user-defaults key of the dictionary.
    static constexpr const char* kSettingsKey = "Virelo Settings";
    static constexpr int kNumKeys = 19;
    /// The keys by index (two of them end in a comma; the comma is part of the key).
    static const std::array<const char*, kNumKeys>& keys();
    /// The indices of the entries that tell where playback stands, together.
    static const std::array<int, 6>& playbackKeyIndices();
    /// The indices of the list's type and sort among them.
    static constexpr int kSongListTypeIndex = 17;
    static constexpr int kSongListSortTypeIndex = 18;

    /// setupRecords.
    VRLSettingRecord();

    /// The dictionary becomes a copy of the stored one; when none is stored, the defaults, written at once.
    void setupRecords();
    /// A new dictionary holding the defaults (no current song, no song orders).
    static platform::PropertyValue::Dictionary createDefaultSetting();
    /// Replaces the dictionary by the defaults (not saved).
    void resetAllRecords();
    /// Entries in the dictionary (0 without one).
    int numOfSettings() const;

    /// Stores a value under the key of that index; a null value removes the entry. Without a dictionary, or for
    /// an index outside 0..18, nothing happens.
    void setSettingInformationWithKeyIndex(int index, platform::PropertyValue value);
    /// The value under the key of that index, or null (also without a dictionary or for a bad index).
    const platform::PropertyValue* getSettingInformationWithKeyIndex(int index) const;

    /// Writes the dictionary to the user defaults and synchronises them; true when that succeeded.
    bool saveData();
    /// Stores the dictionary in the user defaults at once and leaves the file's write to their background queue
    /// (a later saveData or synchronize waits for nothing and writes whatever that has not yet); false without a
    /// dictionary.
    bool saveDataInBackground();
    /// The dictionary becomes a copy of the stored one (none when nothing usable is stored); true when one was
    /// found.
    bool loadData();

    /// How saves write the entries of where playback stands.
    enum class PlaybackWrite {
        /// The entries that changed only, as for every other setting (no host has saved its state yet).
        ChangedEntries,
        /// Whole, from this dictionary, whether or not they changed: the host owns them (the user changed where
        /// playback stands in this program, or they are stored empty).
        Whole,
        /// The song, its orders and the position not at all: they stay exactly as the user defaults hold them (the
        /// host does not own them). The list's type and sort, which the user changes by browsing, as changed entries.
        Kept
    };
    void setPlaybackWrite(PlaybackWrite how) { playbackWrite = how; }
    PlaybackWrite playbackWriteMode() const { return playbackWrite; }

    /// The user set the entry of that index (the value may be the one this program holds already): the next save
    /// writes it whenever the file holds another value, as another program may have stored one since this program
    /// read the file.
    void markSetByUser(int index);
    /// The entry goes back to being written only when its value changed (its value is not the user's to store).
    void forgetSetByUser(int index);

    const std::optional<platform::PropertyValue::Dictionary>& dictionarySetting() const { return dictionary; }
    void setDictionarySetting(std::optional<platform::PropertyValue::Dictionary> value)
    {
        dictionary = std::move(value);
    }

private:
    /// The places in the user defaults that a save writes whether or not they changed: those of where playback
    /// stands when written whole, and the entries the user set since the last save. Forgets the latter: the user
    /// defaults keep them until a write puts them into the file.
    std::vector<std::vector<std::string>> takePlacesWrittenWhole();
    /// The dictionary as a save stores it: where playback stands is kept, the song's, orders' and position's entries
    /// are the ones the user defaults hold, so that the save leaves them exactly as they are.
    platform::PropertyValue::Dictionary dictionaryToStore() const;

    std::optional<platform::PropertyValue::Dictionary> dictionary;
    PlaybackWrite playbackWrite = PlaybackWrite::ChangedEntries;
    /// The indices of the entries the user set since the last save.
    std::vector<int> setByUser;
};
