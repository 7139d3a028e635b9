#include "engine/player/players/CAudioFilePlayerDsdOutputX.h"

#include "engine/dsp/buffers/CRingBufferUnit.h"
#include "engine/dsp/buffers/CSimpleBufferPcm.h"
#include "engine/dsp/dsdout/CSwitchedDsdOutputMultiCh.h"
#include "engine/dsp/dynamics/CDsdPlayerDynamicControl.h"
#include "engine/dsp/meters/CDsdPeakMeter.h"
#include "engine/dsp/meters/CMultiTrackPeakMeter.h"
#include "engine/dsp/realtime/ScopedNoDenormals.h"
#include "engine/foundation/input/CAudioPlayerInput.h"
#include "engine/foundation/util/DsdHelpers.h"
#include "engine/player/strategies/CAudioFilePlayerDsdOutputDsdBuffering.h"
#include "engine/player/strategies/CAudioFilePlayerDsdOutputDsdBufferingHQ.h"
#include "engine/player/strategies/CAudioFilePlayerDsdOutputPcmBuffering.h"
#include "engine/player/strategies/CAudioFilePlayerDsdOutputPcmBufferingHQ.h"

#include <algorithm>
#include <typeinfo>

namespace
{
constexpr int kMutedSettleMs = 70;

uint8_t** bytePlanes(float** outputs)
{
    return reinterpret_cast<uint8_t**>(outputs);
}
} // namespace

CAudioFilePlayerDsdOutputX::CAudioFilePlayerDsdOutputX(int channels, VRLPlayerListener* listener)
    : CAudioFilePlayerBase(channels, listener)
{
    auto control = std::make_unique<CDsdPlayerDynamicControl>(channelCount);
    dsdControl = control.get();
    dynamicControl = std::move(control);
    // No fades asked for: the chain then keeps its shortest fade-out (50 ms) in force, whose end reports the
    // silence that tells the thread a song has been played out. Without any fade the end would never come.
    dsdControl->setFade(0, 0, 0.0f, 0.0f);
    switchedOutput = std::make_unique<CSwitchedDsdOutputMultiCh>(static_cast<int16_t>(channelCount));
    peakMeters = std::make_unique<CMultiTrackPeakMeter>();
    for (uint16_t ch = 0; ch < channelCount; ++ch) {
        auto* meter = new CDsdPeakMeter(kMeterRingBytes);
        meter->setEnabled(true);
        peakMeters->addMeter(meter);
    }
    ring = std::make_unique<CRingBufferUnit>(kRingBytes, channelCount);
    workBuffer = std::make_unique<CSimpleBufferPcm>(kWorkSamples, 2);
}

CAudioFilePlayerDsdOutputX::~CAudioFilePlayerDsdOutputX()
{
    stopThread(kStopTimeoutMs);
    strategy.reset(); // unregisters its converter from the chain
    while (peakMeters->getCount() > 0)
        peakMeters->removeMeter(peakMeters->getCount() - 1);
}

bool CAudioFilePlayerDsdOutputX::isConversionSupported() const
{
    return !strategy || strategy->isConversionSupported();
}

uint64_t CAudioFilePlayerDsdOutputX::getPendingRequestCount()
{
    std::lock_guard<std::recursive_mutex> lock(poolLock);
    return statusPool.getCount();
}

// ---- Pool (control side, poolLock held) ----

void CAudioFilePlayerDsdOutputX::resetPool(bool playing)
{
    std::lock_guard<std::recursive_mutex> render(renderLock);
    statusPool.reset(playing);
    // A restart of the transport supersedes a seek the render thread asked for.
    settling.store(false, std::memory_order_release);
    seekDoneSerial.store(seekRequestSerial.load(std::memory_order_acquire), std::memory_order_release);
}

bool CAudioFilePlayerDsdOutputX::makeRoom(uint64_t needed)
{
    if (statusPool.getFreeCount() >= needed)
        return true;
    // A full pool is compacted to the net effect of its requests, so the new one waits its turn instead of
    // being lost.
    std::lock_guard<std::recursive_mutex> render(renderLock);
    statusPool.compact();
    return statusPool.getFreeCount() >= needed;
}

void CAudioFilePlayerDsdOutputX::applyPostedPoolWork()
{
    if (auditionForwardEnds.exchange(0, std::memory_order_acquire) > 0) {
        // The forward audition ended: fade out, then return to where it started.
        resetPool(true);
        makeRoom(2);
        statusPool.pushStop();
        statusPool.pushSeek(CPlayerStatusPool::encodePosition(auditionStart.load(std::memory_order_relaxed)));
    }
    if (const uint32_t ends = auditionBackwardEnds.exchange(0, std::memory_order_acquire); ends > 0) {
        resetPool(false);
        transportStoppedRequests.fetch_add(ends, std::memory_order_release);
    }
}

// ---- Thread side ----

void CAudioFilePlayerDsdOutputX::startThread(int priority)
{
    if (!hasInput() || isThreadRunning())
        return;
    prefilling.store(true, std::memory_order_release);
    {
        CScopedCriticalSection in(inputLock);
        std::lock_guard<std::recursive_mutex> render(renderLock);
        ring->flush();
        CAudioPlayerInput* current = input.load(std::memory_order_acquire);
        prefillBytes.store(current != nullptr && current->isOnOpticalDisc() ? kOpticalPrefillBytes : kPrefillBytes,
                           std::memory_order_relaxed);
    }
    resetScanCounters();
    CThread::startThread(priority);
}

void CAudioFilePlayerDsdOutputX::run()
{
    const ScopedNoDenormals noDenormals;
    waitWhileInputPrepares();
    const double lookAhead = 262144.0f / outputRate.load(std::memory_order_relaxed);
    while (!threadShouldExit()) {
        serviceRenderRequests();
        // The end of the song still in the strategy's stages counts as input data: the render side waits for it
        // rather than play on into the zeros that end the song.
        const bool tail = tailOwed.load(std::memory_order_acquire);
        hasInputData.store((hasWholeInputUnit() || tail) && !isInputEndOfData(), std::memory_order_release);
        if (isInputExhausted()) {
            // The chain fades the song out and then reports silence, which mutes every channel.
            if (getState() == kFastForward || allChannelsMutedDirect())
                endOfInput();
            else
                sleep(kIdleWaitMs);
            continue;
        }
        if (isNextTrackApproaching(lookAhead)) {
            notifyNextTrackApproaching();
            sleep(kIdleWaitMs);
            continue;
        }
        if (isInputEndOfData()) {
            // The input ended early (a short read): play out what is buffered (hasInputData is false, so the
            // render side plays on through the zeros that push the output stage's delay line out), mute, and
            // only then report the end.
            prefilling.store(false, std::memory_order_release);
            if (tail && ring->getFreeBytes() > kMinFreeBytes) {
                produceTailBlock();
                continue;
            }
            // Whole units, as the render side reads them: an empty ring of 32-bit units (a PCM source) still
            // counts three readable bytes.
            if (ring->getAvailableSamples() > 0 || tail) {
                idleWait();
                continue;
            }
            if (!allChannelsMutedDirect()) {
                dsdControl->setMuteRamped(true);
                sleep(kIdleWaitMs);
                continue;
            }
            if (dropInputAtEndOfData())
                break;
            // Relocated meanwhile (a scan or an audition started): read on from the new position. A seek still on its
            // way to the input leaves it at the end of its data: wait for the render thread to hand it over.
            if (isInputEndOfData())
                idleWait();
            continue;
        }
        if (ring->getFreeBytes() > kMinFreeBytes) {
            if (hasWholeInputUnit()) {
                produceBlock();
            } else if (tail) {
                produceTailBlock();
            } else {
                prefilling.store(false, std::memory_order_release);
                idleWait();
            }
        } else {
            idleWait(); // the ring is full
        }
    }
    flushRing();
}

void CAudioFilePlayerDsdOutputX::flushRing()
{
    CScopedCriticalSection in(inputLock);
    std::lock_guard<std::recursive_mutex> render(renderLock);
    ring->flush();
}

void CAudioFilePlayerDsdOutputX::produceBlock()
{
    bool idle = false;
    {
        CScopedCriticalSection in(inputLock);
        CAudioPlayerInput* current = input.load(std::memory_order_acquire);
        if (current == nullptr || !strategy)
            return;
        const int32_t s = stepScanInput(current);
        const bool scanning = s == kRewind || s == kFastForward;
        const int64_t n = strategy->produce();
        refreshInputSnapshot(current);
        publishTailOwed();
        if (n < 1) {
            idle = true;
        } else {
            if (scanning)
                scanFillCounter.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
            if (ring->getReadableBytes() >= prefillBytes.load(std::memory_order_relaxed) || !hasWholeInputUnit())
                prefilling.store(false, std::memory_order_release);
        }
    }
    if (idle)
        sleep(kIdleWaitMs); // without the input lock
}

void CAudioFilePlayerDsdOutputX::produceTailBlock()
{
    bool idle = false;
    {
        CScopedCriticalSection in(inputLock);
        if (!strategy)
            return;
        idle = strategy->produceTail() < 1;
        publishTailOwed();
        // Nothing more will come from the input: the render side plays out what there is.
        prefilling.store(false, std::memory_order_release);
    }
    if (idle)
        sleep(kIdleWaitMs);
}

bool CAudioFilePlayerDsdOutputX::releaseInputAtEndOfData()
{
    // A seek waiting in the pool, or one the render thread has handed back to this thread, has not reached the input
    // yet: the input still looks played out, but the seek comes first. poolLock keeps a seek from being queued between
    // this look and the input's release; one queued after it finds no input.
    std::lock_guard<std::recursive_mutex> lock(poolLock);
    if (isSeekOnItsWay())
        return false;
    return CAudioFilePlayerBase::releaseInputAtEndOfData();
}

bool CAudioFilePlayerDsdOutputX::isSeekOnItsWay()
{
    int64_t position = 0;
    if (statusPool.findLatestSeek(position))
        return true;
    // The render thread counts a seek it hands over before it takes it from the pool, so a seek no longer found there
    // is counted here.
    return seekRequestSerial.load(std::memory_order_acquire) != seekDoneSerial.load(std::memory_order_acquire);
}

void CAudioFilePlayerDsdOutputX::publishTailOwed()
{
    tailOwed.store(strategy && strategy->hasTail(), std::memory_order_release);
}

void CAudioFilePlayerDsdOutputX::endOfInput()
{
    if (isContinuousPlay()) {
        sleep(kIdleWaitMs);
        return;
    }
    setState(kStopped);
    holdMeters(true);
    {
        std::lock_guard<std::recursive_mutex> lock(poolLock);
        resetPool(false);
        locateNow(0.0);
    }
    notifyTransportStopped();
}

void CAudioFilePlayerDsdOutputX::serviceRenderRequests()
{
    {
        std::lock_guard<std::recursive_mutex> lock(poolLock);
        applyPostedPoolWork();
        const uint64_t requested = seekRequestSerial.load(std::memory_order_acquire);
        if (requested != seekDoneSerial.load(std::memory_order_acquire)) {
            locateNow(seekRequestPosition.load(std::memory_order_acquire));
            seekDoneSerial.store(requested, std::memory_order_release);
        }
    }
    for (uint32_t n = playerDidStopRequests.exchange(0, std::memory_order_acquire); n > 0; --n)
        notifyPlayerDidStop();
    for (uint32_t n = transportStoppedRequests.exchange(0, std::memory_order_acquire); n > 0; --n)
        notifyTransportStopped();
}

void CAudioFilePlayerDsdOutputX::locateNow(double seconds)
{
    CScopedCriticalSection in(inputLock);
    CAudioPlayerInput* current = input.load(std::memory_order_acquire);
    if (current == nullptr)
        return;
    const int cur = current->getCurrentTrack();
    const double pos =
        current->seekTrackSeconds(cur, seekSeconds(std::max(seconds, 0.0), sourceRate.load(std::memory_order_relaxed)));
    const double base = pos + trackStart(cur);
    positionBase.store(base, std::memory_order_relaxed);
    scanFillCounter.store(0, std::memory_order_relaxed);
    refreshInputSnapshot(current);
    std::lock_guard<std::recursive_mutex> render(renderLock);
    prefilling.store(true, std::memory_order_release);
    ring->flush();
    switchedOutput->resetAll();
    if (strategy)
        strategy->reset();
    publishTailOwed();
    renderedFrames.store(0, std::memory_order_relaxed);
    scanRenderCounter.store(0, std::memory_order_relaxed);
    dsdControl->setFadePosition(base);
}

// ---- Control operations ----

void CAudioFilePlayerDsdOutputX::play()
{
    std::lock_guard<std::recursive_mutex> lock(poolLock);
    applyPostedPoolWork();
    if (!hasInput())
        return;
    const int32_t s = getState();
    if (s == kFastForward || s == kRewind) {
        const double p = getPosition();
        resetPool(true);
        holdMeters(false);
        setState(kPlaying);
        locateNow(p);
        return;
    }
    PlayerStatus newest;
    statusPool.peekNewest(newest);
    if (newest.status == 1)
        return; // playing already, or about to: a mute now would never be lifted
    dsdControl->setMuteNow(true);
    makeRoom(1);
    statusPool.pushPlay(0);
    wake();
}

void CAudioFilePlayerDsdOutputX::stop()
{
    std::lock_guard<std::recursive_mutex> lock(poolLock);
    applyPostedPoolWork();
    makeRoom(1);
    statusPool.pushStop();
}

void CAudioFilePlayerDsdOutputX::stopAndRewind()
{
    std::lock_guard<std::recursive_mutex> lock(poolLock);
    applyPostedPoolWork();
    makeRoom(2);
    statusPool.pushStop();
    statusPool.pushSeek(CPlayerStatusPool::encodePosition(0.0));
}

double CAudioFilePlayerDsdOutputX::locate(double seconds)
{
    {
        std::lock_guard<std::recursive_mutex> lock(poolLock);
        applyPostedPoolWork();
        const int32_t s = getState();
        if (s == kFastForward || s == kRewind) {
            resetPool(true);
            locateNow(seconds);
        } else {
            makeRoom(2);
            statusPool.pushSeek(CPlayerStatusPool::encodePosition(std::max(seconds, 0.0)));
        }
    }
    locateTarget.store(-1.0, std::memory_order_relaxed);
    wake();
    return getPosition();
}

void CAudioFilePlayerDsdOutputX::fastForward()
{
    std::lock_guard<std::recursive_mutex> lock(poolLock);
    applyPostedPoolWork();
    if (!hasInput() || getState() == kFastForward)
        return;
    const double target = fastForwardTarget();
    resetScanCounters();
    resetPool(true);
    locateNow(target);
    setState(kFastForward);
    dsdControl->setMuteNow(false);
    wake();
}

void CAudioFilePlayerDsdOutputX::rewind()
{
    std::lock_guard<std::recursive_mutex> lock(poolLock);
    applyPostedPoolWork();
    if (!hasInput() || getState() == kRewind)
        return;
    resetScanCounters();
    const double target = getPosition() - 3.0;
    resetPool(true);
    locateNow(target);
    setState(kRewind);
    dsdControl->setMuteNow(false);
    wake();
}

void CAudioFilePlayerDsdOutputX::auditionForward()
{
    std::lock_guard<std::recursive_mutex> lock(poolLock);
    applyPostedPoolWork();
    if (!hasInput())
        return;
    const double start = getPosition();
    double length = trackLength(getCurrentTrack()) - start;
    length = length < 0.0 ? 0.0 : std::min(length, 2.0 - dsdControl->getMuteRampSeconds());
    auditionStart.store(start, std::memory_order_relaxed);
    auditionRemaining.store(static_cast<uint64_t>(outputRate.load(std::memory_order_relaxed) * length),
                            std::memory_order_relaxed);
    resetPool(false);
    statusPool.pushPlay(0);
    setState(kAuditionForwardRequested);
    wake();
}

void CAudioFilePlayerDsdOutputX::auditionBackward()
{
    std::lock_guard<std::recursive_mutex> lock(poolLock);
    applyPostedPoolWork();
    if (!hasInput())
        return;
    const double start = getPosition();
    const double length = std::clamp(start, 0.0, 2.0);
    auditionStart.store(start, std::memory_order_relaxed);
    auditionRemaining.store(static_cast<uint64_t>(outputRate.load(std::memory_order_relaxed) * length),
                            std::memory_order_relaxed);
    resetPool(false);
    locateNow(start - length);
    statusPool.pushPlay(0);
    setState(kAuditionBackwardRequested);
    locateTarget.store(-1.0, std::memory_order_relaxed);
    wake();
}

void CAudioFilePlayerDsdOutputX::detachInput()
{
    if (!hasInput()) {
        joinThreadWithoutInput();
        return;
    }
    if (isOnOwnThread())
        return;
    const int32_t s = getState();
    if (s != kFastForward && s != kRewind)
        setState(kStopped); // a scan survives a change of input
    stopThread(kStopTimeoutMs);
    {
        CScopedCriticalSection in(inputLock);
        input.store(nullptr, std::memory_order_release);
    }
    dsdControl->setMuteNow(true);
    switchedOutput->resetAll();
    std::lock_guard<std::recursive_mutex> lock(poolLock);
    resetPool(false);
    clearRenderRequests();
}

void CAudioFilePlayerDsdOutputX::applyOutputRate(float rate)
{
    // The chain takes the rate in configureConversion; the seek to the start is queued by the base's locate.
    settleLength.store(static_cast<uint64_t>(rate) * 70 / 1000, std::memory_order_relaxed);
    if (strategy)
        strategy->reset();
    publishTailOwed();
    ring->clear();
}

void CAudioFilePlayerDsdOutputX::clearRenderRequests()
{
    CAudioFilePlayerBase::clearRenderRequests();
    playerDidStopRequests.store(0, std::memory_order_relaxed);
    transportStoppedRequests.store(0, std::memory_order_relaxed);
}

void CAudioFilePlayerDsdOutputX::configureConversion(bool hq)
{
    std::lock_guard<std::recursive_mutex> render(renderLock);
    CAudioPlayerInput* current = input.load(std::memory_order_acquire);
    if (current == nullptr)
        return;
    const bool pcmSource = sourceRate.load(std::memory_order_relaxed) < kLowestDsdRate;
    const std::type_info& wanted =
        pcmSource
            ? (hq ? typeid(CAudioFilePlayerDsdOutputPcmBufferingHQ) : typeid(CAudioFilePlayerDsdOutputPcmBuffering))
            : (hq ? typeid(CAudioFilePlayerDsdOutputDsdBufferingHQ) : typeid(CAudioFilePlayerDsdOutputDsdBuffering));
    const auto* active = strategy.get();
    if (!active || typeid(*active) != wanted) {
        strategy.reset(); // the old one goes first (a DSD strategy unregisters its converter)
        if (pcmSource) {
            if (hq)
                strategy = std::make_unique<CAudioFilePlayerDsdOutputPcmBufferingHQ>(ring.get());
            else
                strategy = std::make_unique<CAudioFilePlayerDsdOutputPcmBuffering>(ring.get());
        } else {
            if (hq)
                strategy = std::make_unique<CAudioFilePlayerDsdOutputDsdBufferingHQ>(ring.get(), dsdControl);
            else
                strategy = std::make_unique<CAudioFilePlayerDsdOutputDsdBuffering>(ring.get(), dsdControl);
        }
    }
    strategy->setInput(current);
    strategy->setOutputRate(outputRate.load(std::memory_order_relaxed));
    dsdControl->setFadeStartOffset(strategy->getDelaySeconds());
    dsdControl->setSampleRate(static_cast<uint64_t>(outputRate.load(std::memory_order_relaxed)));
    switchedOutput->resetAll();
    publishTailOwed();
}

// ---- Queries ----

double CAudioFilePlayerDsdOutputX::getPosition()
{
    if (!hasInput())
        return 0.0;
    {
        std::lock_guard<std::recursive_mutex> lock(poolLock);
        int64_t value = 0;
        if (statusPool.findLatestSeek(value)) {
            // The display jumps to a requested position before the render thread carries it out.
            const double p = CPlayerStatusPool::decodePosition(value);
            return std::clamp(p, 0.0, trackLength(getCurrentTrack()));
        }
    }
    return CAudioFilePlayerBase::getPosition();
}

void CAudioFilePlayerDsdOutputX::getPeakLevels(float* levelsDb)
{
    if (levelsDb == nullptr)
        return;
    for (uint16_t ch = 0; ch < channelCount; ++ch) {
        CPeakMeterBase* meter = peakMeters->getMeter(ch);
        levelsDb[ch] = meter != nullptr ? meter->getPeakDb() : CPeakMeterBase::kSilentDb;
    }
}

double CAudioFilePlayerDsdOutputX::getBufferFillPercent()
{
    return ring->getFillPercent();
}

bool CAudioFilePlayerDsdOutputX::isInputExhausted()
{
    // Exhausted only once the ring is empty and the strategy owes it nothing more, so the last byte is played too.
    if (!hasInput() || ring->getAvailableSamples() > 0 || tailOwed.load(std::memory_order_acquire))
        return false;
    const int32_t s = getState();
    return (s == kPlaying || s == kFastForward) && !hasWholeInputUnit();
}

bool CAudioFilePlayerDsdOutputX::hasOutputToPlayOut()
{
    return ring->getAvailableSamples() > 0 || tailOwed.load(std::memory_order_acquire) || !allChannelsMutedDirect();
}

bool CAudioFilePlayerDsdOutputX::isChannelOverloaded(int channel)
{
    return switchedOutput->isChannelOverloaded(channel);
}

bool CAudioFilePlayerDsdOutputX::isTransportAtRest()
{
    // The pool's requests are the render thread's; what it posts back for this thread keeps it looking.
    if (!CAudioFilePlayerBase::isTransportAtRest() || playerDidStopRequests.load(std::memory_order_acquire) != 0 ||
        transportStoppedRequests.load(std::memory_order_acquire) != 0 ||
        seekRequestSerial.load(std::memory_order_acquire) != seekDoneSerial.load(std::memory_order_acquire))
        return false;
    // So does a play waiting in the pool: before it the render thread may hand this thread a seek (every attach
    // and relocation queues one), and it cannot wake a resting thread, so a rest that began just before would hold
    // the start of the music back by up to kRestWaitMs.
    std::lock_guard<std::recursive_mutex> lock(poolLock);
    PlayerStatus newest;
    statusPool.peekNewest(newest);
    return statusPool.getCount() == 0 || newest.status != 1;
}

bool CAudioFilePlayerDsdOutputX::isActive()
{
    const int32_t s = getState();
    return s != kStopped && s != 2 && s != kAuditionForwardRequested && s != kAuditionBackwardRequested;
}

bool CAudioFilePlayerDsdOutputX::isStoppedAtStart()
{
    const int32_t s = getState();
    return (s == kStopped || s == kAuditionForwardRequested || s == kAuditionBackwardRequested) && getPosition() <= 0.0;
}

bool CAudioFilePlayerDsdOutputX::isAuditioningForward()
{
    const int32_t s = getState();
    return s == kAuditionForward || s == kAuditionForwardEnding;
}

bool CAudioFilePlayerDsdOutputX::isOutputMuted()
{
    const int32_t s = getState();
    if (s == kFastForward || s == kRewind)
        return true;
    if (!allChannelsMutedDirect())
        return false;
    sleep(kMutedSettleMs);
    return true;
}

bool CAudioFilePlayerDsdOutputX::allChannelsMutedDirect()
{
    for (uint16_t ch = 0; ch < channelCount; ++ch)
        if (!switchedOutput->isChannelDirectMuted(ch))
            return false;
    return true;
}

void CAudioFilePlayerDsdOutputX::holdMeters(bool held)
{
    for (uint32_t i = 0; i < peakMeters->getCount(); ++i)
        if (CPeakMeterBase* meter = peakMeters->getMeter(i))
            meter->setHeld(held);
}

// ---- Render ----

int64_t CAudioFilePlayerDsdOutputX::renderSilence(float** outputs, int64_t count, int64_t offset)
{
    if (count <= 0)
        return 0;
    const uint64_t bytes = static_cast<uint64_t>(count) / 8;
    fillDsdSilence(bytePlanes(outputs), bytes, channelCount, static_cast<uint64_t>(offset) / 8, 0);
    return static_cast<int64_t>(bytes * 8);
}

int64_t CAudioFilePlayerDsdOutputX::renderOutput(const float** inputs, float** outputs, int64_t numSamples)
{
    (void)inputs;
    std::unique_lock<std::recursive_mutex> render(renderLock, std::try_to_lock);
    if (!render.owns_lock()) {
        // A relocation or reconfiguration holds the chain: this block is the silence pattern.
        fillDsdSilence(bytePlanes(outputs), static_cast<uint64_t>(numSamples) / 8, channelCount, 0, 0);
        return 0;
    }
    if (!isThreadRunning()) {
        renderSilence(outputs, numSamples, 0);
        return 0;
    }
    drainStatusPool(numSamples);
    PlayerStatus current;
    statusPool.peek(current);
    if (current.status == 1 && isPrefilling()) {
        settling.store(false, std::memory_order_release);
        settleCounter = 0;
        renderSilence(outputs, numSamples, 0);
        return 0;
    }
    switch (getState()) {
    case kPlaying:
    case kAuditionForwardEnding:
        return processBlock(outputs, numSamples);
    case kFastForward:
        return renderFastForwardBlock(outputs, numSamples);
    case kRewind:
        return renderRewindBlock(outputs, numSamples);
    case kAuditionForward:
        return renderAuditionForward(outputs, numSamples);
    case kAuditionBackward:
        return renderAuditionBackward(outputs, numSamples);
    default:
        renderSilence(outputs, numSamples, 0);
        return 0;
    }
}

void CAudioFilePlayerDsdOutputX::drainStatusPool(int64_t n)
{
    for (;;) {
        if (settling.load(std::memory_order_acquire)) {
            settleCounter += static_cast<uint64_t>(std::max<int64_t>(n, 0));
            n = 0;
            // Silent until the settling time has passed and the player thread has carried out the seek.
            if (settleCounter < settleLength.load(std::memory_order_relaxed) ||
                seekDoneSerial.load(std::memory_order_acquire) != seekRequestSerial.load(std::memory_order_relaxed))
                return;
            settling.store(false, std::memory_order_release);
            settleCounter = 0;
        }
        if (statusPool.getCount() == 0)
            return;
        PlayerStatus next;
        statusPool.peekNext(next);
        if (next.status == 1) {
            if (isPrefilling())
                return;
            holdMeters(false);
            dsdControl->setMuteRamped(false);
            const int32_t s = getState();
            setState(s == kAuditionBackwardRequested  ? kAuditionBackward
                     : s == kAuditionForwardRequested ? kAuditionForward
                                                      : kPlaying);
        } else if (next.status == 0) {
            if (!allChannelsMutedDirect()) {
                dsdControl->setMuteRamped(true);
                return;
            }
            if (!statusPool.hasPendingSeek()) { // a later seek supersedes this request unseen
                if (getState() == kAuditionForwardEnding) {
                    dsdControl->setMuteNow(true);
                    transportStoppedRequests.fetch_add(1, std::memory_order_release);
                }
                holdMeters(true);
                if (CPlayerStatusPool::isPosition(next.position)) {
                    const double p = std::max(CPlayerStatusPool::decodePosition(next.position), 0.0);
                    settling.store(true, std::memory_order_release);
                    settleCounter = 0;
                    renderedFrames.store(0, std::memory_order_relaxed);
                    // Shown at once; the player thread seeks the input and sets the exact value.
                    positionBase.store(p + trackStart(getCurrentTrack()), std::memory_order_relaxed);
                    seekRequestPosition.store(p, std::memory_order_relaxed);
                    seekRequestSerial.fetch_add(1, std::memory_order_release);
                    setState(kStopped);
                } else {
                    switchedOutput->resetAll();
                    playerDidStopRequests.fetch_add(1, std::memory_order_release);
                    setState(kStopped);
                }
            }
        }
        statusPool.pop();
        n = 0;
    }
}

int64_t CAudioFilePlayerDsdOutputX::processBlock(float** outputs, int64_t count)
{
    uint8_t** bytes = bytePlanes(outputs);
    const int64_t total = std::max<int64_t>(count, 0) / 8 * 8;
    int64_t produced = 0;
    if (strategy) {
        uint8_t* out[CSimpleBufferPcm::kMaxChannels] = {};
        for (uint16_t ch = 0; ch < channelCount; ++ch)
            out[ch] = bytes[ch];
        float** work = workBuffer->getChannelBuffers();
        const bool sameRate = static_cast<float>(sourceRate.load(std::memory_order_relaxed)) ==
                              outputRate.load(std::memory_order_relaxed);
        while (produced < total) {
            const int64_t m = std::min(kWorkSamples, total - produced);
            const bool filteringBefore = strategy->isFiltering();
            int64_t got = strategy->render(work, m);
            const bool filteringAfter = strategy->isFiltering();
            const bool ranShort = got < m;
            bool last = false;
            if (ranShort) {
                if (hasInputData.load(std::memory_order_acquire)) {
                    prefilling.store(true, std::memory_order_release); // refill before going on
                    last = true;
                } else {
                    got = m; // the end of the song: the zeros delivered are played until the chain is silent
                }
            }
            got = got / 8 * 8;
            if (got <= 0)
                break;
            int activity = 0;
            dsdControl->processWithMute(work, activity, static_cast<uint32_t>(got));
            int mode = 2;
            if (activity == 0)
                mode = 0;
            else if (activity == 2 && !ranShort && sameRate && !filteringBefore && !filteringAfter)
                mode = 1;
            for (uint16_t ch = 0; ch < channelCount; ++ch)
                switchedOutput->setChannelMode(mode, ch);
            const int k = switchedOutput->process(work, out, static_cast<int>(got));
            for (uint16_t ch = 0; ch < channelCount; ++ch)
                out[ch] += k / 8;
            produced += k;
            if (last || k < got)
                break;
        }
    }
    if (produced < total)
        fillDsdSilence(bytes, static_cast<uint64_t>((total - produced) / 8), channelCount,
                       static_cast<uint64_t>(produced / 8), 0);
    renderedFrames.fetch_add(produced, std::memory_order_relaxed);
    scanRenderCounter.fetch_add(static_cast<uint64_t>(produced), std::memory_order_relaxed);
    peakMeters->process(bytes, static_cast<uint64_t>(produced));
    return produced;
}

int64_t CAudioFilePlayerDsdOutputX::renderAuditionForward(float** outputs, int64_t count)
{
    const int64_t r = processBlock(outputs, count);
    const uint64_t remaining = auditionRemaining.load(std::memory_order_relaxed);
    if (remaining <= static_cast<uint64_t>(count)) {
        auditionRemaining.store(0, std::memory_order_relaxed);
        // Fade out now and return to the start: the pool changes are the control side's, posted to the player
        // thread; the fade starts here so that the audition does not outlast its time while they come.
        if (exchangeState(kAuditionForward, kAuditionForwardEnding)) {
            dsdControl->setMuteRamped(true);
            auditionForwardEnds.fetch_add(1, std::memory_order_release);
        }
    } else {
        auditionRemaining.fetch_sub(static_cast<uint64_t>(count), std::memory_order_relaxed);
    }
    return r;
}

int64_t CAudioFilePlayerDsdOutputX::renderAuditionBackward(float** outputs, int64_t count)
{
    int64_t r = 0;
    if (playAuditionPart(outputs, count, 8, r) && exchangeState(kAuditionBackward, kStopped)) {
        dsdControl->setMuteNow(true);
        switchedOutput->resetAll();
        holdMeters(true);
        auditionBackwardEnds.fetch_add(1, std::memory_order_release);
    }
    return r;
}
