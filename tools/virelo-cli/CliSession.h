#pragma once
// One run of virelo-cli: sets up the engine's singletons in the order the application does, runs one command on
// the headless main queue, and tears everything down again.
#include "tools/virelo-cli/CliOptions.h"

#include "app/library/VRLSongIdentifier.h"
#include "platform/foundation/NotificationCenter.h"

#include <memory>
#include <string>
#include <vector>

class CliStoredSettings;
class VRLHost;

class CliSession
{
public:
    explicit CliSession(CliOptions options);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    int runLibrary();
    int runOutbox();
    int runPlay();

private:
    /// Loads the catalogue, reads the Documents folder and parses what is new, on this thread.
    void setUpLibrary();
    /// The play list: the given paths, or the whole library; false (with a message) for an unknown path.
    bool buildSongList(std::vector<VRLSongIdentifier>& list);
    /// Names the output device: the one --device names, else the remembered one, else the default.
    void configureOutput();
    /// The device --device named opened: it is the one later runs use without --device.
    void rememberDevice();
    /// Says on the standard error that no device opens, naming a remembered one and the way to choose another.
    void reportNoDevice(const std::string& error) const;
    void applyOptions(VRLHost& host);
    /// With no paths given and "Resume Playback" on: the saved lists, and the saved song loaded at the saved
    /// position; false (nothing changed but the lists) when there is nothing to resume.
    bool resumeSavedSong(VRLHost& host);
    /// Loads the first entry (of the shuffled list when shuffling) that loads; false when none does.
    bool loadFirstSong(VRLHost& host);
    /// A song became current (the host's track notice): printed at once when the host played then, else kept
    /// until play starts.
    void songBecameCurrent(const std::string& path, double rate, bool playing);
    /// Prints the song kept by songBecameCurrent, which has started playing.
    void printStartedSong();
    /// Says on the standard error that a song's data ended before its end (the host's notice), in one line.
    void reportDataEndedEarly(const platform::NotificationCenter::UserInfo& info) const;
    /// --dsd: keeps the device at the current song's DSD rate, or at a DSD rate for a PCM song.
    void followDsdRate(VRLHost& host);
    void stopAndSave(VRLHost& host);

    CliOptions options;
    bool engineUp = false;
    /// Keeps the stored choices through the run's saves (its options are the run's alone).
    std::unique_ptr<CliStoredSettings> storedSettings;
    /// The output device in use (empty: the session's own choice) and whether it is the remembered one.
    std::string outputDevice;
    bool deviceFromMemory = false;
    /// The current song while it has not started playing (empty otherwise), and its rate.
    std::string unstartedSong;
    double unstartedSongRate = 0.0;
};
