#include "engine/player/players/CAudioFilePlayerPcmOutputX.h"

#include "engine/dsp/buffers/CRingBufferPcm.h"
#include "engine/dsp/buffers/CSimpleBufferPcm.h"
#include "engine/dsp/dynamics/DynamicControlForPlayer.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutput.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputHQ.h"
#include "engine/dsp/realtime/ScopedNoDenormals.h"
#include "engine/foundation/input/CAudioPlayerInput.h"
#include "engine/foundation/util/SampleHelpers.h"

#include <algorithm>

namespace
{
// Room in the convert buffer beyond the largest fill, for a converter that rounds one block's output up.
constexpr uint64_t kConvertMargin = 32;
// The ring must have more than this many free frames before the thread fills it.
constexpr uint64_t kMinFreeFrames = 128;

/// Plane pointers advanced by offset samples.
struct OffsetPlanes {
    float* planes[CSimpleBufferPcm::kMaxChannels] = {};
    OffsetPlanes(float* const* source, unsigned channels, uint64_t offset)
    {
        for (unsigned ch = 0; ch < channels && ch < CSimpleBufferPcm::kMaxChannels; ++ch)
            planes[ch] = source[ch] != nullptr ? source[ch] + offset : nullptr;
    }
};
} // namespace

CAudioFilePlayerPcmOutputX::CAudioFilePlayerPcmOutputX(int channels, VRLPlayerListener* listener)
    : CAudioFilePlayerBase(channels, listener)
{
    dynamicControl = std::make_unique<DynamicControlForPlayer>(channels);
    ring = std::make_unique<CRingBufferPcm>(kRingFrames, channelCount);
    readBuffer = std::make_unique<CSimpleBufferPcm>(kReadFrames, channelCount);
    convertBuffer = std::make_unique<CSimpleBufferPcm>(kConvertFrames + kConvertMargin, channelCount);
    converter = std::make_unique<CRealTimeFsConverterPcmOutput>(channelCount);
    fadeOut.assign(channelCount, std::vector<float>(kMaxJumpRampFrames, 0.0f));
    lastOutput.assign(channelCount, 0.0f);
    configureConversion(false);
}

CAudioFilePlayerPcmOutputX::~CAudioFilePlayerPcmOutputX()
{
    stopThread(kStopTimeoutMs);
}

void CAudioFilePlayerPcmOutputX::startThread(int priority)
{
    if (!hasInput() || isThreadRunning())
        return;
    prefilling.store(true, std::memory_order_release);
    {
        CScopedCriticalSection in(inputLock);
        {
            std::lock_guard<std::recursive_mutex> render(renderLock);
            restartInput();
        }
        CAudioPlayerInput* current = input.load(std::memory_order_acquire);
        prefillFrames.store(current != nullptr && current->isOnOpticalDisc() ? kOpticalPrefillFrames : kPrefillFrames,
                            std::memory_order_relaxed);
    }
    resetScanCounters();
    CThread::startThread(priority);
}

double CAudioFilePlayerPcmOutputX::locate(double seconds)
{
    if (hasInput()) {
        CScopedCriticalSection in(inputLock);
        if (CAudioPlayerInput* current = input.load(std::memory_order_acquire)) {
            const int cur = current->getCurrentTrack();
            const double pos =
                current->seekTrackSeconds(cur, seekSeconds(seconds, sourceRate.load(std::memory_order_relaxed)));
            const double base = pos + trackStart(cur);
            positionBase.store(base, std::memory_order_relaxed);
            scanFillCounter.store(0, std::memory_order_relaxed);
            {
                std::lock_guard<std::recursive_mutex> render(renderLock);
                prefilling.store(true, std::memory_order_release);
                // Read from inside a track, the music starts mid-waveform: it fades in from silence, whatever played
                // before (nothing, on a new player resuming at a stored position). A track's start plays as it is.
                rampInAtPosition = pos > 0.0;
                restartInput();
                renderedFrames.store(0, std::memory_order_relaxed);
                scanRenderCounter.store(0, std::memory_order_relaxed);
                dynamicControl->setFadePosition(base);
            }
            refreshInputSnapshot(current);
        }
    }
    locateTarget.store(-1.0, std::memory_order_relaxed);
    wake(); // the ring starts again from the new position
    return getPosition();
}

void CAudioFilePlayerPcmOutputX::configureConversion(bool hq)
{
    CScopedCriticalSection in(inputLock);
    const bool isHq = dynamic_cast<CRealTimeFsConverterPcmOutputHQ*>(converter.get()) != nullptr;
    if (isHq != hq) {
        if (hq)
            converter = std::make_unique<CRealTimeFsConverterPcmOutputHQ>(channelCount);
        else
            converter = std::make_unique<CRealTimeFsConverterPcmOutput>(channelCount);
        pendingFrames = 0;
        tailOwed = 0;
        publishOutputOwed();
    }
    const uint64_t source = sourceRate.load(std::memory_order_relaxed);
    const auto output = static_cast<uint64_t>(outputRate.load(std::memory_order_relaxed));
    converter->setRates(source, output);
    tailFrames = converter->getTailFrames();
    // The ratio always follows the pair (a new converter of the other class reports no change for a pair equal
    // to its initial one).
    conversionRatio.store(output > 0 ? static_cast<double>(source) / static_cast<double>(output) : 1.0,
                          std::memory_order_relaxed);
    std::lock_guard<std::recursive_mutex> render(renderLock);
    dynamicControl->setFadeStartOffset(converter->getLatencySeconds());
}

// ---- Render side ----

uint64_t CAudioFilePlayerPcmOutputX::jumpRampFrames() const
{
    const double frames = static_cast<double>(outputRate.load(std::memory_order_relaxed)) * kJumpRampSeconds;
    return std::clamp<uint64_t>(static_cast<uint64_t>(frames), 1, kMaxJumpRampFrames);
}

void CAudioFilePlayerPcmOutputX::keepFadeOut()
{
    if (rampInTotal > 0) {
        // A fade-in cut short: the music after this point fades in from silence again.
        rampInTotal = 0;
        rampInArmed = true;
    }
    if (!lastBlockPlayedMusic)
        return;
    lastBlockPlayedMusic = false;
    const uint64_t wanted = jumpRampFrames();
    float* planes[CSimpleBufferPcm::kMaxChannels] = {};
    for (unsigned ch = 0; ch < channelCount && ch < CSimpleBufferPcm::kMaxChannels; ++ch)
        planes[ch] = fadeOut[ch].data();
    const uint64_t got = std::min<uint64_t>(ring->getReadableSamples(), wanted);
    fadeOutFrames = got > 0 ? ring->read(planes, got) : 0;
    fadeOutPlayed = 0;
    // Music was cut off mid-stream: whatever plays next starts from silence too. (A ring that ran dry at the end
    // of a song cut nothing off; the next song then starts as it is.)
    if (fadeOutFrames > 0)
        rampInArmed = true;
    // Linear from the full level down to silence at the ramp's end (a ring that held less ends sooner).
    for (unsigned ch = 0; ch < channelCount; ++ch)
        for (uint64_t i = 0; i < fadeOutFrames; ++i)
            fadeOut[ch][i] *= static_cast<float>(wanted - i) / static_cast<float>(wanted + 1);
    if (fadeOutFrames > 0)
        outputAtRest.store(false, std::memory_order_release);
}

bool CAudioFilePlayerPcmOutputX::isOutputMuted()
{
    return outputAtRest.load(std::memory_order_acquire);
}

bool CAudioFilePlayerPcmOutputX::isOutputFading()
{
    return !isActive() && !outputAtRest.load(std::memory_order_acquire);
}

void CAudioFilePlayerPcmOutputX::discardStaleOutput()
{
    std::lock_guard<std::recursive_mutex> render(renderLock);
    // A fade-out that no block played belongs to the music of the stream that ended: played now, it would be a
    // moment of that music (at the old rate, when the rate changed) at the head of the new stream.
    fadeOutPlayed = fadeOutFrames;
    if (lastBlockPlayedMusic || rampInTotal > 0) {
        // The stream ended while music played (or faded in): what follows in the ring starts from silence.
        lastBlockPlayedMusic = false;
        rampInTotal = 0;
        rampInArmed = true;
        ringStartsRamped = false;
    }
    rampAfterBusy = false;
    std::fill(lastOutput.begin(), lastOutput.end(), 0.0f);
    outputAtRest.store(true, std::memory_order_release);
}

void CAudioFilePlayerPcmOutputX::flushRingKeepingFadeOut()
{
    keepFadeOut();
    ring->flush();
}

void CAudioFilePlayerPcmOutputX::restartInput()
{
    flushRingKeepingFadeOut();
    converter->reset();
    pendingFrames = 0;
    tailOwed = 0;
    publishOutputOwed();
    fadePosition = 0;
    inputRampDone = 0;
    inputRampTotal = 0;
    // Both reasons to fade in stay set until music has played: should this content be dropped unheard as well, the
    // next restart fades in again.
    ringStartsRamped = rampInArmed || rampInAtPosition;
    if (ringStartsRamped) {
        const double frames = static_cast<double>(sourceRate.load(std::memory_order_relaxed)) * kJumpRampSeconds;
        inputRampTotal = std::max<uint64_t>(static_cast<uint64_t>(frames), 1);
    }
}

void CAudioFilePlayerPcmOutputX::applyInputRamp(float* const* planes, int64_t frames)
{
    if (inputRampTotal == 0 || frames <= 0)
        return;
    // The same line from silence as the render side's fade-in, at the input's rate.
    const uint64_t n = std::min<uint64_t>(inputRampTotal - inputRampDone, static_cast<uint64_t>(frames));
    for (unsigned ch = 0; ch < channelCount; ++ch)
        for (uint64_t i = 0; i < n; ++i)
            planes[ch][i] *= static_cast<float>(inputRampDone + i + 1) / static_cast<float>(inputRampTotal + 1);
    inputRampDone += n;
    if (inputRampDone >= inputRampTotal)
        inputRampTotal = 0;
}

int64_t CAudioFilePlayerPcmOutputX::renderOutput(const float** inputs, float** outputs, int64_t numSamples)
{
    // Held (when free) across the block, so that what the block leaves is published together with it.
    std::unique_lock<std::recursive_mutex> render(renderLock, std::try_to_lock);
    const int64_t result = CAudioFilePlayerBase::renderOutput(inputs, outputs, numSamples);
    if (render.owns_lock())
        outputAtRest.store(!lastBlockPlayedMusic && !isFadeOutPending(), std::memory_order_release);
    if (numSamples > 0)
        for (unsigned ch = 0; ch < channelCount; ++ch)
            lastOutput[ch] = outputs[ch][numSamples - 1];
    return result;
}

bool CAudioFilePlayerPcmOutputX::isFadeOutPending()
{
    return fadeOutPlayed < fadeOutFrames;
}

int64_t CAudioFilePlayerPcmOutputX::renderFadeOut(float** outputs, int64_t count)
{
    if (count <= 0)
        return 0;
    keepFadeOut(); // the music stopped at this block (a stop, an underrun, the end of an audition)
    if (rampAfterBusy) {
        // A block that found the chain held has taken the output towards silence since music last played: the
        // glide goes on from where the output stands, as the music's own fade-out would start again from its
        // full level.
        fadeOutPlayed = fadeOutFrames;
        if (std::all_of(lastOutput.begin(), lastOutput.end(), [](float v) { return v == 0.0f; }))
            return 0; // silent already: the chain runs on silence
        renderWhileBusy(outputs, count);
        return count;
    }
    const uint64_t n = std::min<uint64_t>(fadeOutFrames - fadeOutPlayed, static_cast<uint64_t>(count));
    if (n == 0)
        return 0;
    for (unsigned ch = 0; ch < channelCount; ++ch)
        std::copy_n(fadeOut[ch].data() + fadeOutPlayed, n, outputs[ch]);
    fadeOutPlayed += n;
    dynamicControl->process(outputs, static_cast<uint32_t>(n));
    clampSamples(outputs, outputs, n, channelCount, -1.0f, 1.0f);
    return static_cast<int64_t>(n);
}

void CAudioFilePlayerPcmOutputX::renderWhileBusy(float** outputs, int64_t count)
{
    // Glide from the last sample written to silence instead of jumping there; the music that follows fades in.
    const uint64_t ramp = jumpRampFrames();
    bool wasSounding = false;
    for (unsigned ch = 0; ch < channelCount; ++ch) {
        const float from = lastOutput[ch];
        wasSounding = wasSounding || from != 0.0f;
        for (int64_t i = 0; i < count; ++i) {
            const auto k = static_cast<uint64_t>(i);
            outputs[ch][i] = k < ramp ? from * static_cast<float>(ramp - k) / static_cast<float>(ramp + 1) : 0.0f;
        }
    }
    rampAfterBusy = rampAfterBusy || wasSounding;
    // The chain's filters did not see this glide: what they hold (an equaliser's tail still ringing, say) must not
    // sound when they run again, later and out of place.
    dynamicControl->clearFilterHistories();
}

int64_t CAudioFilePlayerPcmOutputX::processBlock(float** outputs, int64_t count)
{
    if (count <= 0)
        return 0;
    const uint64_t got = ring->read(outputs, static_cast<uint64_t>(count));
    if (rampAfterBusy) {
        rampAfterBusy = false;
        rampInArmed = true;
    }
    if (got > 0 && (rampInArmed || rampInAtPosition)) {
        rampInArmed = false;
        rampInAtPosition = false;
        // Content read since a restart fades in by itself.
        if (!ringStartsRamped) {
            rampInDone = 0;
            rampInTotal = jumpRampFrames();
        }
    }
    if (got > 0)
        ringStartsRamped = false;
    if (rampInTotal > 0) {
        // The music comes back after a jump: rise from silence over the ramp.
        const uint64_t n = std::min<uint64_t>(rampInTotal - rampInDone, got);
        for (unsigned ch = 0; ch < channelCount; ++ch)
            for (uint64_t i = 0; i < n; ++i)
                outputs[ch][i] *= static_cast<float>(rampInDone + i + 1) / static_cast<float>(rampInTotal + 1);
        rampInDone += n;
        if (rampInDone >= rampInTotal)
            rampInTotal = 0;
    }
    lastBlockPlayedMusic = got > 0;
    dynamicControl->process(outputs, static_cast<uint32_t>(got));
    renderedFrames.fetch_add(static_cast<int64_t>(got), std::memory_order_relaxed);
    scanRenderCounter.fetch_add(got, std::memory_order_relaxed);
    if (got < static_cast<uint64_t>(count)) {
        prefilling.store(true, std::memory_order_release); // an underrun starts a new prefill
        // The zeros the ring padded the block with (the end of the song, or an underrun) go through the chain as
        // the silent blocks after them will: the equaliser's tail goes on from the last sample, without a gap.
        renderSilence(outputs, count - static_cast<int64_t>(got), static_cast<int64_t>(got));
    }
    clampSamples(outputs, outputs, got, channelCount, -1.0f, 1.0f);
    return static_cast<int64_t>(got);
}

int64_t CAudioFilePlayerPcmOutputX::renderSilence(float** outputs, int64_t count, int64_t offset)
{
    if (count <= 0)
        return 0;
    clearFloatSamples(outputs, static_cast<uint64_t>(count), channelCount, static_cast<uint64_t>(offset));
    OffsetPlanes at(outputs, channelCount, static_cast<uint64_t>(offset));
    dynamicControl->process(at.planes, static_cast<uint32_t>(count));
    return count;
}

bool CAudioFilePlayerPcmOutputX::isInputExhausted()
{
    // Exhausted only once the ring is empty and nothing more is on its way to it (frames that did not fit, the
    // converter's tail), so the last frame is played too.
    if (!hasInput() || ring->getReadableSamples() > 0 || outputOwed.load(std::memory_order_acquire))
        return false;
    const int32_t s = getState();
    return (s == kPlaying || s == kFastForward) && !hasWholeInputUnit();
}

bool CAudioFilePlayerPcmOutputX::hasOutputToPlayOut()
{
    return ring->getReadableSamples() > 0 || outputOwed.load(std::memory_order_acquire);
}

double CAudioFilePlayerPcmOutputX::getBufferFillPercent()
{
    return ring->getFillPercent();
}

// ---- Player thread ----

void CAudioFilePlayerPcmOutputX::run()
{
    const ScopedNoDenormals noDenormals; // the converter's filters decay into denormals after the music stops
    waitWhileInputPrepares();
    const double lookAhead = 4096.0f / outputRate.load(std::memory_order_relaxed);
    while (!threadShouldExit()) {
        serviceRenderRequests();
        if (isInputExhausted()) {
            if (isContinuousPlay()) {
                sleep(kIdleWaitMs);
                continue;
            }
            stopAndRewind();
            notifyTransportStopped();
            continue;
        }
        if (isNextTrackApproaching(lookAhead)) {
            // The listener moves the input on or stops the player; until then it is told again on each pass.
            notifyNextTrackApproaching();
            sleep(kIdleWaitMs);
            continue;
        }
        if (isInputEndOfData()) {
            // The input ended early (a short read): play out what is buffered, then report the end.
            if (outputOwed.load(std::memory_order_acquire) && ring->getFreeSamples() > kMinFreeFrames) {
                drainConverter();
                continue;
            }
            if (hasOutputToPlayOut()) {
                prefilling.store(false, std::memory_order_release);
                idleWait();
                continue;
            }
            if (dropInputAtEndOfData())
                break;
            continue; // relocated meanwhile: read on from the new position
        }
        if (ring->getFreeSamples() > kMinFreeFrames) {
            if (hasWholeInputUnit()) {
                if (!fill())
                    sleep(kIdleWaitMs);
            } else if (outputOwed.load(std::memory_order_acquire)) {
                drainConverter(); // the song's end, still in the converter
            } else {
                prefilling.store(false, std::memory_order_release); // nothing more will come: play out the rest
                idleWait();
            }
        } else {
            idleWait(); // the ring is full
        }
    }
    flushRing();
}

void CAudioFilePlayerPcmOutputX::flushRing()
{
    CScopedCriticalSection in(inputLock);
    std::lock_guard<std::recursive_mutex> render(renderLock);
    flushRingKeepingFadeOut();
}

bool CAudioFilePlayerPcmOutputX::writePending()
{
    if (pendingFrames > 0) {
        OffsetPlanes from(convertBuffer->getChannelBuffers(), channelCount, pendingOffset);
        const uint64_t written = ring->write(from.planes, pendingFrames);
        pendingFrames -= written;
        pendingOffset += written;
    }
    publishOutputOwed();
    return pendingFrames == 0;
}

void CAudioFilePlayerPcmOutputX::publishOutputOwed()
{
    outputOwed.store(pendingFrames > 0 || tailOwed > 0, std::memory_order_release);
}

void CAudioFilePlayerPcmOutputX::drainConverter()
{
    CScopedCriticalSection in(inputLock);
    // Nothing more comes from the input: let the render side play out what there is.
    prefilling.store(false, std::memory_order_release);
    if (!writePending() || tailOwed == 0)
        return;
    const uint64_t freeFrames = std::min<uint64_t>(ring->getFreeSamples(), kMaxFillFrames);
    const auto room =
        static_cast<uint64_t>(static_cast<double>(freeFrames) * conversionRatio.load(std::memory_order_relaxed));
    const uint64_t n = std::min({tailOwed, room, kReadFrames});
    if (n == 0)
        return;
    float* const* planes = readBuffer->getChannelBuffers();
    clearFloatSamples(planes, n, channelCount, 0);
    tailOwed -= n;
    pendingFrames =
        static_cast<uint64_t>(converter->process(planes, convertBuffer->getChannelBuffers(), static_cast<int32_t>(n)));
    pendingOffset = 0;
    writePending();
}

bool CAudioFilePlayerPcmOutputX::fill()
{
    CScopedCriticalSection in(inputLock);
    CAudioPlayerInput* current = input.load(std::memory_order_acquire);
    if (current == nullptr)
        return false;
    float* const* readPlanes = readBuffer->getChannelBuffers();
    for (unsigned ch = current->getChannelCount(); ch < channelCount; ++ch)
        readBuffer->clearChannel(ch); // a mono input plays on the first channel only

    const int32_t s = stepScanInput(current);

    if (!writePending())
        return true; // the ring is full again; nothing is read until the rest is written

    const uint64_t freeFrames = std::min<uint64_t>(ring->getFreeSamples(), kMaxFillFrames);
    const auto wanted = std::min<int64_t>(
        static_cast<int64_t>(static_cast<double>(freeFrames) * conversionRatio.load(std::memory_order_relaxed)),
        static_cast<int64_t>(kReadFrames));
    if (wanted <= 0)
        return true;
    const int64_t got = current->readFloat(readPlanes, wanted, 0);
    refreshInputSnapshot(current);
    if (got <= 0)
        return false;

    if (current->getBitsPerSample() == 1) {
        // A DSD input fades in over the first 512 frames since the last relocation and out over its last 512.
        if (kDsdFadeFrames - fadePosition > 0)
            applyFadeIn(readPlanes, readPlanes, static_cast<uint64_t>(std::min(kDsdFadeFrames - fadePosition, got)),
                        channelCount, kDsdFadeFrames, fadePosition, 0);
        const int64_t remaining = getRemainingInputFrames();
        if (kDsdFadeFrames - remaining > 0)
            applyFadeOut(readPlanes, readPlanes, static_cast<uint64_t>(got), channelCount, kDsdFadeFrames,
                         (kDsdFadeFrames - remaining) - got, 0);
    }
    fadePosition += got;
    applyInputRamp(readPlanes, got);

    uint64_t produced = static_cast<uint64_t>(got);
    if (converter->isConverting()) {
        produced = static_cast<uint64_t>(
            converter->process(readPlanes, convertBuffer->getChannelBuffers(), static_cast<int32_t>(got)));
        pendingFrames = produced;
        pendingOffset = 0;
        tailOwed = tailFrames; // what this read leaves in the converter, should it be the input's last
        writePending();
    } else {
        // At equal rates the read was sized by the free space, so it fits.
        produced = ring->write(readPlanes, produced);
    }
    // Only scanned audio counts towards the next scan step: fills made between a relocation and the change of
    // state would otherwise make the first step come at once.
    if (s == kRewind || s == kFastForward)
        scanFillCounter.fetch_add(produced, std::memory_order_relaxed);
    if (ring->getReadableSamples() >= prefillFrames.load(std::memory_order_relaxed) || !hasWholeInputUnit())
        prefilling.store(false, std::memory_order_release);
    return true;
}
