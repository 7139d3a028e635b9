#pragma once
// Command line of virelo-cli.
#include <optional>
#include <string>
#include <vector>

inline constexpr int kExitPlayedToEnd = 0;
inline constexpr int kExitBadArguments = 1;
inline constexpr int kExitNoDevice = 2;
inline constexpr int kExitNoSong = 3;
/// A song could not be played whole: its data ended before its stated end (a file cut short or damaged, or a read
/// that failed). The list played on after it.
inline constexpr int kExitSongCutShort = 4;

enum class CliCommand { Library, Play, Outbox };

struct CliOptions {
    CliCommand command = CliCommand::Play;
    std::optional<std::string> device; ///< an ALSA PCM name
    std::optional<double> rate;        ///< a fixed output rate in Hz
    bool dsd = false;                  ///< DSD output for DSD songs
    bool light = false;                ///< Light Load conversion instead of High Quality
    std::optional<float> volumeDb;     ///< the application's own volume
    bool repeat = false;
    bool shuffle = false;
    double speed = 1.0; ///< pace of clockless sinks
    std::vector<std::string> paths;
};

/// False with an error text for bad arguments, false with an empty text for --help.
bool parseCliOptions(int argc, char** argv, CliOptions& options, std::string& error);
const char* cliUsage();
