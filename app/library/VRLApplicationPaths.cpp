#include "app/library/VRLApplicationPaths.h"

#include "platform/foundation/AppFolders.h"

#include <sys/stat.h>

std::string VRLApplicationPaths::documentsDirectory()
{
    return platform::AppFolders::documents().string();
}

std::string VRLApplicationPaths::hiddenDataDirectory()
{
    return platform::AppFolders::applicationSupport().string();
}

void VRLApplicationPaths::ensureDirectory(const std::string& path)
{
    if (path.empty())
        return;
    struct stat st = {};
    if (lstat(path.c_str(), &st) == 0)
        return; // something is there already, whatever it is
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
}
