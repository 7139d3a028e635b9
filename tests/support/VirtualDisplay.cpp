#include "tests/support/VirtualDisplay.h"

#include "tests/support/TempDir.h"

namespace testsupport
{

std::string virtualDisplayCommand(const std::string& serverArguments)
{
    // The arguments go to the script as one word (it splits them at blanks), quoted for the shell.
    std::string quoted = "'";
    for (const char c : serverArguments)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return std::string("'" VIRELO_TEST_SUPPORT_DIR "/virtual-display' -s ") + quoted + "'";
}

bool haveVirtualDisplay()
{
    return haveProgram("Xvfb");
}

} // namespace testsupport
