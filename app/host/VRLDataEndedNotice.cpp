/*
 * Builds the notice text from the string values VRLHost posts: path, seconds reached and stated
 * length.
 */
#include "app/host/VRLDataEndedNotice.h"

#include "app/host/VRLHost.h"
#include "app/library/DocumentsRelativePath.h"
#include "app/library/VRLApplicationPaths.h"

#include <cstdio>
#include <cstdlib>

std::string VRLDataEndedNotice::describe(const platform::NotificationCenter::UserInfo& info)
{
    // A missing key reads as an empty string, which atof below turns into 0.0.
    const auto text = [&info](const char* key) {
        const auto found = info.find(key);
        return found != info.end() ? found->second : std::string();
    };
    // The name stays this path unless it is absolute and a relative form is found.
    const std::string path = text(VRLHost::dataEndedPathKey);
    std::string name = path;
    if (!path.empty() && path.front() == '/') {
        if (auto relative = DocumentsRelativePath::relativeFromPath(VRLApplicationPaths::documentsDirectory(), path))
            name = *relative;
    }
    char where[96];
    // The host sends std::to_string text, so "12.340000" prints as 12.3.
    std::snprintf(where, sizeof where, "its data ends after %.1f s of %.1f s",
                  std::atof(text(VRLHost::dataEndedSecondsKey).c_str()),
                  std::atof(text(VRLHost::dataEndedLengthKey).c_str()));
    return name + " could not be played whole: " + where;
}
