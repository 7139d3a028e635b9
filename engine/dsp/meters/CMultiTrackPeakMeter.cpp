/*
 * Hands each plane of a block to the meter with the same index. Adding or removing copies the
 * latest list, edits the copy and publishes it, while process keeps to the one list it acquired.
 * The copies share the meter objects, so a meter keeps its state across changes.
 */
#include "engine/dsp/meters/CMultiTrackPeakMeter.h"

CMultiTrackPeakMeter::CMultiTrackPeakMeter() : lists(std::make_unique<MeterList>()) {}

CMultiTrackPeakMeter::~CMultiTrackPeakMeter()
{
    // The newest list holds every meter still in the container: release them from the last to the first.
    MeterList* newest = lists.latest();
    while (!newest->empty())
        newest->pop_back();
}

void CMultiTrackPeakMeter::addMeter(CPeakMeterBase* meter)
{
    auto next = std::make_unique<MeterList>(*lists.latest());
    next->emplace_back(meter);
    lists.publish(std::move(next));
}

CPeakMeterBase* CMultiTrackPeakMeter::getMeter(uint32_t index) const
{
    const MeterList& newest = *lists.latest();
    return index < newest.size() ? newest[index].get() : nullptr;
}

void CMultiTrackPeakMeter::removeMeter(uint32_t index)
{
    const MeterList& newest = *lists.latest();
    if (index >= newest.size())
        return;
    auto next = std::make_unique<MeterList>(newest);
    // Later meters move down one index and so take another plane: after removing 1, former meter 2
    // receives plane 1.
    next->erase(next->begin() + index);
    lists.publish(std::move(next));
}

uint32_t CMultiTrackPeakMeter::getCount() const
{
    return static_cast<uint32_t>(lists.latest()->size());
}

void CMultiTrackPeakMeter::process(const uint8_t* const* planes, uint64_t bits)
{
    const MeterList& meters = *lists.acquire();
    if (planes == nullptr)
        return;
    // planes needs an entry for every meter in the list; a null entry skips that meter.
    for (size_t i = 0; i < meters.size(); ++i) {
        if (meters[i] != nullptr && planes[i] != nullptr)
            meters[i]->process(planes[i], bits);
    }
}
