#pragma once
// The device model reduced to a generation number, which decides the rates the output may run at.
#include <string>

/// The hardware model identifier ("iPhone7,2", "iPad5,3"); on this platform a setting, empty when unset.
std::string deviceModelIdentifier();

/// 0..6 from the model identifier, computed on every call; 0 when the identifier is not recognised.
int deviceGeneration();

/// The generation of one identifier (the rules of deviceGeneration).
int deviceGenerationOf(const std::string& identifier);
