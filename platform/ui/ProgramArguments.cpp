#include "platform/ui/ProgramArguments.h"

#include <cstdio>

namespace platform::ui
{

ProgramArguments ProgramArguments::parse(int argc, char** argv, bool takesOperands)
{
    ProgramArguments result;
    bool onlyOperands = false;
    // The first of a request for help and a fault decides; what follows it is not read.
    for (int i = 1; i < argc && result.action == Action::run; ++i) {
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        const bool option = !onlyOperands && !arg.empty() && arg[0] == '-';
        if (option && arg == "--") {
            onlyOperands = true;
        } else if (option && (arg == "-h" || arg == "--help")) {
            result.action = Action::help;
        } else if (option) {
            result.action = Action::bad;
            result.error = "unknown option '" + arg + "'";
        } else if (!takesOperands) {
            result.action = Action::bad;
            result.error = "unexpected argument '" + arg + "'";
        } else {
            result.operands.push_back(arg);
        }
    }
    if (result.action != Action::run)
        result.operands.clear();
    return result;
}

int ProgramArguments::report(const char* program, const char* usage) const
{
    switch (action) {
    case Action::run:
        return -1;
    case Action::help:
        std::fputs(usage, stdout);
        std::fflush(stdout);
        return kExitHelp;
    case Action::bad:
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        std::fputs(usage, stderr);
        return kExitBadArguments;
    }
    return -1;
}

} // namespace platform::ui
