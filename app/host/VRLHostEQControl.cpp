#include "app/host/VRLHostEQControl.h"

#include "app/host/VRLHost.h"

#include <memory>

VRLEQManager* VRLHostEQControl::connectSharedModel()
{
    VRLEQManager::setSharedHostControl(std::make_shared<VRLHostEQControl>());
    return VRLEQManager::sharedInstance();
}

void VRLHostEQControl::disconnectSharedModel()
{
    VRLEQManager::setSharedHostControl(nullptr);
}

bool VRLHostEQControl::isEQBypassed()
{
    VRLHost* host = VRLHost::getInstance();
    return host != nullptr && host->isEQBypassed();
}

float VRLHostEQControl::getEQMasterGain()
{
    VRLHost* host = VRLHost::getInstance();
    return host != nullptr ? host->getEQMasterGain() : master;
}

void VRLHostEQControl::setEQMasterGain(float gainDb)
{
    master = gainDb;
    if (VRLHost* host = VRLHost::getInstance())
        host->setEQMasterGain(gainDb);
}

float VRLHostEQControl::getEQBandGain(int band)
{
    if (band < 0 || band >= VRL10BandEQParameter::bandCount)
        return 0.0f;
    VRLHost* host = VRLHost::getInstance();
    return host != nullptr ? host->getEQBandGain(band) : bands[static_cast<size_t>(band)];
}

void VRLHostEQControl::setEQBandGain(float gainDb, int band)
{
    if (band < 0 || band >= VRL10BandEQParameter::bandCount)
        return;
    bands[static_cast<size_t>(band)] = gainDb;
    if (VRLHost* host = VRLHost::getInstance())
        host->setEQBandGain(gainDb, band);
}
