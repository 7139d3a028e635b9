#include "engine/dsp/meters/CPeakMeterBase.h"

void CPeakMeterBase::updateSuspended()
{
    const bool now = !enabled.load(std::memory_order_relaxed) || held.load(std::memory_order_relaxed);
    const bool was = suspended.exchange(now, std::memory_order_acq_rel);
    if (now && !was)
        reset();
}

bool CPeakMeterBase::setEnabled(bool flag)
{
    if (flag != enabled.load(std::memory_order_relaxed)) {
        enabled.store(flag, std::memory_order_relaxed);
        updateSuspended();
    }
    return flag;
}

bool CPeakMeterBase::setHeld(bool flag)
{
    if (flag != held.load(std::memory_order_relaxed)) {
        held.store(flag, std::memory_order_relaxed);
        updateSuspended();
    }
    return flag;
}
