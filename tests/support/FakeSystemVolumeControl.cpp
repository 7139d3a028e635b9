/*
 * Stands in for a mixer with atomic fields. Outside changes and removal store the new state first
 * and then call volumeChangedOutside, whereas setVolume only stores the level and counts the call,
 * without a notification.
 */
#include "tests/support/FakeSystemVolumeControl.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace testsupport
{

namespace
{

float clampLevel(float value)
{
    // NaN is caught first because std::clamp cannot bring it into the range.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

} // namespace

FakeSystemVolumeControl::FakeSystemVolumeControl(bool hasVolume, float initial, std::string outputDevice)
    : available(hasVolume), level(hasVolume ? clampLevel(initial) : 0.0f), device(std::move(outputDevice))
{
}

bool FakeSystemVolumeControl::hasSystemVolume() const
{
    return available.load();
}

float FakeSystemVolumeControl::volume() const
{
    return available.load() ? level.load() : 0.0f;
}

bool FakeSystemVolumeControl::setVolume(float value)
{
    if (!available.load())
        return false;
    level.store(clampLevel(value));
    ++setCount;
    return true;
}

void FakeSystemVolumeControl::changeFromOutside(float value)
{
    if (!available.load())
        return;
    level.store(clampLevel(value));
    volumeChangedOutside(level.load());
}

void FakeSystemVolumeControl::removeSystemVolume()
{
    // From here on volume() gives 0 and setVolume refuses without counting.
    available.store(false);
    level.store(0.0f);
    volumeChangedOutside(0.0f);
}

} // namespace testsupport
