#include "tests/support/VirtualDisplay.h"

#include "tests/support/TempDir.h"

namespace testsupport
{

std::string virtualDisplayCommand(const std::string& serverArguments)
{
    return std::string("'" VIRELO_TEST_SUPPORT_DIR "/virtual-display' -s '") + serverArguments + "'";
}

bool haveVirtualDisplay()
{
    return haveProgram("Xvfb");
}

} // namespace testsupport
