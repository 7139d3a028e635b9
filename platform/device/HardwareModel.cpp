/*
 * Keeps one string in the standard user defaults, going back to them on each call.
 */
#include "platform/device/HardwareModel.h"

#include "platform/foundation/UserDefaults.h"

namespace platformdevice
{

std::string hardwareModel()
{
    const auto value = platform::UserDefaults::standard().objectForKey(kHardwareModelKey);
    // A stored value that yields no string reads the same as a missing one: empty.
    const std::string* text = value ? value->stringIf() : nullptr;
    return text != nullptr ? *text : std::string();
}

void setHardwareModel(const std::string& identifier)
{
    if (identifier.empty())
        platform::UserDefaults::standard().removeObjectForKey(kHardwareModelKey);
    else
        platform::UserDefaults::standard().setObject(identifier, kHardwareModelKey);
}

} // namespace platformdevice
