#pragma once
// The hardware model identifier, which the phone reads from the system ("hw.machine"). On Linux it is a
// setting: the user default "Device Model Identifier" (a string); empty when unset.
#include <string>

namespace platformdevice
{

/// The user-defaults key of the identifier.
inline constexpr const char* kHardwareModelKey = "Device Model Identifier";

std::string hardwareModel();
/// Stores the identifier (empty removes it).
void setHardwareModel(const std::string& identifier);

} // namespace platformdevice
