#include "services/VRLCloudReporter.h"

#include <mutex>

namespace
{

std::mutex& instanceMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<VRLCloudReporter>& instanceSlot()
{
    static std::shared_ptr<VRLCloudReporter> slot;
    return slot;
}

} // namespace

void VRLCloudReporter::reportInternalError(const std::string& /*name*/, int32_t /*code*/)
{
    // No backend in this base: the report is dropped, as when reporting is off or the network is unreachable.
}

std::shared_ptr<VRLCloudReporter> VRLCloudReporter::sharedInstance()
{
    std::lock_guard<std::mutex> guard(instanceMutex());
    auto& slot = instanceSlot();
    if (!slot)
        slot = std::make_shared<VRLCloudReporter>();
    return slot;
}

void VRLCloudReporter::setSharedInstance(std::shared_ptr<VRLCloudReporter> reporter)
{
    std::lock_guard<std::mutex> guard(instanceMutex());
    instanceSlot() = std::move(reporter);
}
