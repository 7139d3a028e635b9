/*
 * Turns a hardware model identifier into a generation number by walking a fixed rule table and
 * taking the first rule that matches, or 0 when none does. The call without arguments reads the
 * platform's identifier anew and uses the same lookup.
 */
#include "engine/player/audiodevice/DeviceModel.h"

#include "platform/device/HardwareModel.h"

#include <cctype>
#include <string_view>

namespace
{

enum class Test { Prefix, Equals };

struct Rule {
    Test test;
    std::string_view text;
    int generation;
};

// iPad3 and iPad5 each span two generations, so they are listed by full identifier: "iPad3,3"
// gives 3 and "iPad3,4" gives 4, while "iPad3,7" matches nothing and gives 0.
constexpr Rule kRules[] = {
    {Test::Prefix, "iPad1", 1},   {Test::Prefix, "iPhone1", 1}, {Test::Prefix, "iPhone2", 1},
    {Test::Prefix, "iPhone3", 1}, {Test::Prefix, "iPad2", 2},   {Test::Prefix, "iPhone4", 2},
    {Test::Prefix, "iPod5", 2},   {Test::Equals, "iPad3,1", 3}, {Test::Equals, "iPad3,2", 3},
    {Test::Equals, "iPad3,3", 3}, {Test::Equals, "iPad3,4", 4}, {Test::Equals, "iPad3,5", 4},
    {Test::Equals, "iPad3,6", 4}, {Test::Prefix, "iPhone5", 4}, {Test::Prefix, "iPad4", 5},
    {Test::Prefix, "iPhone6", 5}, {Test::Prefix, "iPod7", 5},   {Test::Equals, "iPad5,1", 5},
    {Test::Equals, "iPad5,2", 5}, {Test::Equals, "iPad5,3", 6}, {Test::Equals, "iPad5,4", 6},
    {Test::Prefix, "iPhone7", 6}, {Test::Prefix, "iPhone8", 6},
};

// A prefix names a whole major model number: "iPhone1" matches "iPhone1,2" but not "iPhone10,3", which is a
// newer model this table does not know.
bool matchesPrefix(std::string_view identifier, std::string_view prefix)
{
    if (identifier.substr(0, prefix.size()) != prefix)
        return false;
    // The length test comes first so that the index stays inside the text. The cast is needed
    // because isdigit is undefined for negative char values.
    return identifier.size() == prefix.size() || !std::isdigit(static_cast<unsigned char>(identifier[prefix.size()]));
}

} // namespace

std::string deviceModelIdentifier()
{
    return platformdevice::hardwareModel();
}

int deviceGenerationOf(const std::string& identifier)
{
    for (const Rule& rule : kRules) {
        const bool match = rule.test == Test::Prefix ? matchesPrefix(identifier, rule.text) : identifier == rule.text;
        if (match)
            return rule.generation;
    }
    return 0;
}

int deviceGeneration()
{
    return deviceGenerationOf(deviceModelIdentifier());
}
