#include "device/HardwareModel.h"

#include <mutex>

namespace platformdevice
{

namespace
{
std::mutex modelMutex;
std::string model;
} // namespace

std::string hardwareModel()
{
    std::lock_guard<std::mutex> lock(modelMutex);
    return model;
}

void setHardwareModel(const std::string& identifier)
{
    std::lock_guard<std::mutex> lock(modelMutex);
    model = identifier;
}

} // namespace platformdevice
