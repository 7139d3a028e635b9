#pragma once
// The hardware model identifier, which the phone reads from the system ("hw.machine"). On Linux it is a
// setting; empty when unset.
#include <string>

namespace platformdevice
{

std::string hardwareModel();
void setHardwareModel(const std::string& identifier);

} // namespace platformdevice
