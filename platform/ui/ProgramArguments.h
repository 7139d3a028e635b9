#pragma once
// The command line of the window programs (virelo, virelo-watch), read before anything starts: `-h` and `--help`
// ask for the usage; `--` ends the options, so that what follows is taken as it is, also a name that starts with a
// dash; any other argument that starts with a dash is an unknown option; the rest are operands (file and folder
// paths), for a program that takes them.
#include <string>
#include <vector>

namespace platform::ui
{

struct ProgramArguments {
    /// Exit statuses of a start that ends before the program runs.
    static constexpr int kExitHelp = 0;
    static constexpr int kExitNoDisplay = 1;
    static constexpr int kExitBadArguments = 2;

    enum class Action {
        run,  ///< go on with the operands
        help, ///< print the usage to the standard output and exit 0
        bad,  ///< name the fault (`error`) and print the usage on the standard error, exit 2
    };
    Action action = Action::run;
    std::vector<std::string> operands;
    std::string error;

    /// Reads argv[1...]; a program that takes no operands (`takesOperands` false) finds any operand bad.
    static ProgramArguments parse(int argc, char** argv, bool takesOperands);
    /// For help and bad arguments: writes the usage (and the fault, prefixed with `program`) where it belongs and
    /// returns the exit status; -1 when the program goes on.
    int report(const char* program, const char* usage) const;
};

} // namespace platform::ui
