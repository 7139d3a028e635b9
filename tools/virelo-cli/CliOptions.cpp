/*
 * Turns the argument vector into a CliOptions, or into a refusal with an error text. The first
 * argument picks the command; for play, one pass over the rest sorts each argument into a path, a
 * flag or an option with a value. Numeric values go through a strict parser before their range is
 * checked. Parsing stops at the first bad argument, and options stored before it stay set.
 */
#include "tools/virelo-cli/CliOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{

// Succeeds only when strtod consumes the whole text, so "48000Hz" fails at the "H". On failure
// value may already have been overwritten.
bool parseNumber(const std::string& text, double& value)
{
    // strtod would stop at the terminator of an empty text and yield 0, which the end check below
    // would accept.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old error would fail a good
    // number.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // strtod reads "inf" and "nan" without an error; a NaN would also slip through range checks
    // built on < and >.
    return errno == 0 && end != nullptr && *end == '\0' && std::isfinite(value);
}

} // namespace

const char* cliUsage()
{
    return "usage: virelo-cli library\n"
           "       virelo-cli outbox\n"
           "       virelo-cli play [--device NAME] [--rate HZ] [--dsd] [--light] [--volume DB] [--repeat]\n"
           "                       [--shuffle] [--speed N] [PATH...]\n"
           "       virelo-cli watch REQUEST-JSON\n"
           "PATHs name songs inside the Documents folder ($XDG_DATA_HOME/virelo/Documents): relative to it, or\n"
           "as paths from the current folder or absolute. watch sends one request to the player's watch socket,\n"
           "as the watch remote does (e.g. '{\"command\":\"play\"}'), and prints the reply.\n";
}

bool parseCliOptions(int argc, char** argv, CliOptions& options, std::string& error)
{
    error.clear();
    if (argc < 2) {
        error = "a command is needed";
        return false;
    }
    const std::string command = argv[1];
    if (command == "-h" || command == "--help")
        return false;
    if (command == "library") {
        options.command = CliCommand::Library;
        if (argc > 2) {
            error = "library takes no arguments";
            return false;
        }
        return true;
    }
    if (command == "outbox") {
        options.command = CliCommand::Outbox;
        if (argc > 2) {
            error = "outbox takes no arguments";
            return false;
        }
        return true;
    }
    if (command != "play") {
        error = "unknown command '" + command + "'";
        return false;
    }
    options.command = CliCommand::Play;
    bool onlyPaths = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Tested before "--", so a second "--" counts as a path.
        if (onlyPaths || arg.empty() || arg[0] != '-') {
            options.paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyPaths = true;
            continue;
        }
        // Advancing i makes the loop skip the value, which may start with a dash: in "--volume
        // -12" the "-12" is never looked up as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        double number = 0.0;
        if (arg == "--device") {
            if (!value(text))
                return false;
            if (text.empty()) {
                error = "--device needs a PCM name";
                return false;
            }
            options.device = text;
        } else if (arg == "--rate") {
            if (!value(text))
                return false;
            // Whole numbers only: 44100 and 4.41e4 pass, 44100.5 does not.
            if (!parseNumber(text, number) || number < 8000.0 || number > 24576000.0 || number != std::floor(number)) {
                error = "--rate needs a sample rate in Hz";
                return false;
            }
            options.rate = number;
        } else if (arg == "--volume") {
            if (!value(text))
                return false;
            if (!parseNumber(text, number) || number > 0.0 || number < -200.0) {
                error = "--volume needs a level in dB from -200 to 0";
                return false;
            }
            options.volumeDb = static_cast<float>(number);
        } else if (arg == "--speed") {
            if (!value(text))
                return false;
            if (!parseNumber(text, number) || number < 1.0 || number > 1000.0) {
                error = "--speed needs a factor from 1 to 1000";
                return false;
            }
            options.speed = number;
        } else if (arg == "--dsd") {
            options.dsd = true;
        } else if (arg == "--light") {
            options.light = true;
        } else if (arg == "--repeat") {
            options.repeat = true;
        } else if (arg == "--shuffle") {
            options.shuffle = true;
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    // Checked after the loop, so the order of the two options does not matter.
    if (options.dsd && options.rate) {
        error = "--dsd and --rate exclude each other";
        return false;
    }
    return true;
}
