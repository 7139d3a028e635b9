#include "app/host/VRLHostEQControl.h"

#include "app/host/VRLHost.h"

#include <memory>

VRLEQManager* VRLHostEQControl::connectSharedModel()
{
    VRLEQManager::setSharedHostControl(std::make_shared<VRLHostEQControl>());
    VRLEQManager* model = VRLEQManager::sharedInstance();
    // The model lives as long as the process: the host may call it back for as long as it exists.
    if (VRLHost* host = VRLHost::getInstance())
        host->setEqualiserRefresh([model] { model->pushGainsToHost(); });
    return model;
}

void VRLHostEQControl::disconnectSharedModel()
{
    if (VRLHost* host = VRLHost::getInstance())
        host->setEqualiserRefresh(nullptr);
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
