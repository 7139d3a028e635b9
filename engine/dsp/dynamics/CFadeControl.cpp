#include "engine/dsp/dynamics/CFadeControl.h"

#include "engine/foundation/util/SampleHelpers.h"

#include <algorithm>

namespace
{
int32_t fadeSamples(int type, double seconds, uint64_t rate)
{
    if (type < 1 || !(seconds > 0.0))
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(seconds * static_cast<double>(rate)));
}
} // namespace

void CFadeControl::updateLengths()
{
    const uint64_t rate = getSampleRate();
    const int64_t length = static_cast<int64_t>(songLengthSeconds * static_cast<double>(rate));
    songLengthSamples.store(length, std::memory_order_relaxed);
    int32_t fi = fadeSamples(getFadeInType(), requestedFadeIn, rate);
    int32_t fo = fadeSamples(getFadeOutType(), requestedFadeOut, rate);
    const int64_t sum = static_cast<int64_t>(fi) + fo;
    const int64_t room = length - static_cast<int64_t>(rate);
    // Unsigned on purpose: a song shorter than a second (or of unknown length) keeps its fades.
    if (static_cast<uint64_t>(sum) > static_cast<uint64_t>(room)) {
        const int32_t h = static_cast<int32_t>(sum - room) >> 1;
        fi = std::max(fi - h, 0);
        fo = std::max(fo - h, 0);
    }
    fadeInLength.store(fi, std::memory_order_relaxed);
    fadeOutLength.store(fo, std::memory_order_relaxed);
    effectiveFadeIn = static_cast<double>(fi) / static_cast<double>(rate);
    effectiveFadeOut = static_cast<double>(fo) / static_cast<double>(rate);
}

void CFadeControl::setSampleRate(uint64_t rate)
{
    std::lock_guard<std::mutex> guard(setterMutex);
    const uint64_t old = getSampleRate();
    if (rate == 0 || rate == old)
        return;
    const double ratio = static_cast<double>(rate) / static_cast<double>(old);
    position.store(
        static_cast<int64_t>(static_cast<double>(getPosition()) / static_cast<double>(old) * static_cast<double>(rate)),
        std::memory_order_relaxed);
    startOffset.store(static_cast<uint64_t>(static_cast<double>(getStartOffset()) * ratio), std::memory_order_relaxed);
    sampleRate.store(rate, std::memory_order_relaxed);
    updateLengths();
}

void CFadeControl::setPosition(double seconds)
{
    std::lock_guard<std::mutex> guard(setterMutex);
    position.store(static_cast<int64_t>(seconds * static_cast<double>(getSampleRate())), std::memory_order_relaxed);
}

void CFadeControl::setStartOffset(double seconds)
{
    std::lock_guard<std::mutex> guard(setterMutex);
    const double samples = seconds * static_cast<double>(getSampleRate());
    startOffset.store(samples > 0.0 ? static_cast<uint64_t>(samples) : 0, std::memory_order_relaxed);
}

void CFadeControl::setSongLength(double seconds)
{
    std::lock_guard<std::mutex> guard(setterMutex);
    songLengthSeconds = seconds;
    updateLengths();
}

void CFadeControl::setFadeInSeconds(double seconds)
{
    std::lock_guard<std::mutex> guard(setterMutex);
    requestedFadeIn = seconds;
    updateLengths();
}

void CFadeControl::setFadeOutSeconds(double seconds)
{
    std::lock_guard<std::mutex> guard(setterMutex);
    requestedFadeOut = seconds;
    updateLengths();
}

void CFadeControl::setFadeInType(int type)
{
    std::lock_guard<std::mutex> guard(setterMutex);
    fadeInType.store(type, std::memory_order_relaxed);
    updateLengths();
}

void CFadeControl::setFadeOutType(int type)
{
    std::lock_guard<std::mutex> guard(setterMutex);
    fadeOutType.store(type, std::memory_order_relaxed);
    updateLengths();
}

double CFadeControl::getFadeInSeconds() const
{
    std::lock_guard<std::mutex> guard(setterMutex);
    return effectiveFadeIn;
}

double CFadeControl::getFadeOutSeconds() const
{
    std::lock_guard<std::mutex> guard(setterMutex);
    return effectiveFadeOut;
}

uint32_t CFadeControl::Process(float* const* planes, uint32_t count)
{
    const int64_t p = getPosition() - static_cast<int64_t>(getStartOffset());
    const int64_t length = getSongLengthSamples();
    const int32_t fi = getFadeInLength();
    const int32_t fo = getFadeOutLength();
    const int64_t q = p - (length - fo);
    if (planes != nullptr && channelCount > 0) {
        const auto channels = static_cast<unsigned>(channelCount);
        if (fi >= 1 && p < fi) {
            applyFadeIn(planes, planes, count, channels, static_cast<uint64_t>(fi), p, getFadeInType() - 1);
        } else if (fo >= 1 && length > 0 && q + static_cast<int64_t>(count) >= 1) {
            // An unknown length (0) has no end to fade towards: no fade-out then, not silence.
            applyFadeOut(planes, planes, count, channels, static_cast<uint64_t>(fo), q, getFadeOutType() - 1);
        }
    }
    position.fetch_add(static_cast<int64_t>(count), std::memory_order_relaxed);
    return count;
}

int CFadeControl::GetState() const
{
    const int64_t p = getPosition() - static_cast<int64_t>(getStartOffset());
    const int64_t length = getSongLengthSamples();
    const int32_t fi = getFadeInLength();
    const int32_t fo = getFadeOutLength();
    const int64_t q = p - (length - fo);
    if (fi >= 1 && p < fi)
        return p < 0 ? Silent : Fading;
    if (fo >= 1 && length > 0 && q >= 1)
        return q < fo ? Fading : Silent;
    return Idle;
}
