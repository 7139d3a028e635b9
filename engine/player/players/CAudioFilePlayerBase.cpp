/*
 * Runs the transport of a file player: control calls set a state and relocate, a player thread
 * works on the input, and renderOutput fills blocks according to the state. inputLock guards the
 * input and is taken before renderLock where both are needed; renderOutput only tries renderLock,
 * so it does not wait for it. Position and track queries read atomics that are refreshed when the
 * input moves. Seeks that follow an audition are requested by the render side through counters and
 * carried out by serviceRenderRequests. Attaching an input or changing rate or quality stops the
 * thread first and starts it again last.
 */
#include "engine/player/players/CAudioFilePlayerBase.h"

#include "engine/dsp/dynamics/DynamicControlForPlayer.h"
#include "engine/foundation/input/CAudioPlayerInput.h"
#include "engine/foundation/util/SampleHelpers.h"

#include <algorithm>
#include <cassert>
#include <cmath>

// Channel counts above two are held to stereo and negative ones become zero: 6 gives 2, 1 stays 1,
// -3 gives 0.
CAudioFilePlayerBase::CAudioFilePlayerBase(int channels, VRLPlayerListener* listener)
    : channelCount(static_cast<uint16_t>(channels <= 1 ? std::max(channels, 0) : 2)), playerListener(listener)
{
}

CAudioFilePlayerBase::~CAudioFilePlayerBase()
{
    stopThread(kStopTimeoutMs);
}

// ---- Input layout ----

void CAudioFilePlayerBase::takeInputLayout(CAudioPlayerInput* in)
{
    // Builds running sums of the track lengths, one entry more than there are tracks: tracks of
    // 100 and 50 frames give 0, 100, 150. The last entry is the end of the input, which
    // trackLength and isNextTrackApproaching rely on.
    trackFrameStarts.clear();
    // An input that reports no tracks is treated as having one.
    const int count = std::max(in->getTrackCount(), 1);
    int64_t start = 0;
    trackFrameStarts.push_back(0);
    for (int k = 0; k < count; ++k) {
        // A negative frame count adds nothing, so the starts never run backwards.
        start += std::max<int64_t>(in->getTrackFrameCount(k), 0);
        trackFrameStarts.push_back(start);
    }
    marker.clear();
    // Markers are kept in seconds, so sourceRate must be stored before this method runs; at a rate
    // of zero none are added.
    const uint64_t rate = sourceRate.load(std::memory_order_relaxed);
    if (rate > 0)
        for (int64_t frame : in->getMarkerFrames())
            marker.add(static_cast<double>(frame) / static_cast<double>(rate));
    refreshInputSnapshot(in);
}

void CAudioFilePlayerBase::clearInputLayout()
{
    trackFrameStarts.clear();
    marker.clear();
    snapshotTrack.store(0, std::memory_order_release);
    snapshotRemaining.store(0, std::memory_order_release);
    snapshotEndOfData.store(false, std::memory_order_release);
}

// Copies the input's state into atomics so that queries can be answered without inputLock. The
// input itself is read here, so the callers hold inputLock around the call.
void CAudioFilePlayerBase::refreshInputSnapshot(CAudioPlayerInput* in)
{
    if (in == nullptr)
        return;
    snapshotTrack.store(in->getCurrentTrack(), std::memory_order_release);
    snapshotRemaining.store(in->getRemainingFrames(), std::memory_order_release);
    snapshotEndOfData.store(in->isEndOfData(), std::memory_order_release);
}

bool CAudioFilePlayerBase::hasWholeInputUnit() const
{
    // From the lowest DSD rate up, input counts only in groups of eight frames: 7 remaining frames
    // are no whole unit there, while at a PCM rate a single frame is enough.
    const int64_t unit = sourceRate.load(std::memory_order_relaxed) >= kLowestDsdRate ? 8 : 1;
    return getRemainingInputFrames() >= unit;
}

double CAudioFilePlayerBase::trackStart(int track) const
{
    const uint64_t rate = sourceRate.load(std::memory_order_relaxed);
    if (rate == 0 || track <= 0 || trackFrameStarts.empty())
        return 0.0;
    // A track number past the end is held to the last entry, the end of the input: with starts 0,
    // 100, 150, track 5 begins at frame 150.
    const size_t k = std::min(static_cast<size_t>(track), trackFrameStarts.size() - 1);
    return static_cast<double>(trackFrameStarts[k]) / static_cast<double>(rate);
}

double CAudioFilePlayerBase::trackLength(int track) const
{
    const uint64_t rate = sourceRate.load(std::memory_order_relaxed);
    // A track needs both its own start and the following one. With starts 0, 100, 150, track 1 is
    // the last that passes, with 50 frames; other numbers give a length of zero.
    if (rate == 0 || track < 0 || static_cast<size_t>(track) + 1 >= trackFrameStarts.size())
        return 0.0;
    const size_t k = static_cast<size_t>(track);
    return static_cast<double>(trackFrameStarts[k + 1] - trackFrameStarts[k]) / static_cast<double>(rate);
}

// ---- Attach, detach, rates ----

void CAudioFilePlayerBase::attachInput(CAudioPlayerInput* newInput)
{
    // The previous input and its thread go first, also when the new input is null, so attaching
    // null is the same as detaching.
    detachInput();
    if (newInput == nullptr)
        return;
    {
        CScopedCriticalSection in(inputLock);
        std::lock_guard<std::recursive_mutex> render(renderLock);
        newInput->prepare();
        // The rate comes before the layout, which uses it to turn marker frames into seconds. The
        // pointer is published last, so whoever sees the input through it finds the rate and
        // layout already set.
        sourceRate.store(newInput->getSampleRate(), std::memory_order_relaxed);
        takeInputLayout(newInput);
        input.store(newInput, std::memory_order_release);
    }
    configureConversion(highQuality.load(std::memory_order_relaxed));
    {
        std::lock_guard<std::recursive_mutex> render(renderLock);
        dynamicControl->setFadeSongLength(newInput->getLengthSeconds());
    }
    // The thread starts only after the conversion is configured and the position is set, so it
    // does not run against a half-prepared chain.
    locate(0.0);
    startThread(getThreadPriority());
}

bool CAudioFilePlayerBase::isOnOwnThread() const
{
    // Callers use the result to skip work that joins the thread. Where asserts are compiled out,
    // true is still returned and the request is dropped instead of waiting on itself.
    if (!isCurrentThread())
        return false;
    // Stopping the thread from inside it would wait for itself: a listener defers such work (asserted).
    assert(!"the player's thread cannot stop itself");
    return true;
}

void CAudioFilePlayerBase::detachInput()
{
    // The trim is reset even when no input is attached.
    dynamicControl->setTrimDb(0.0f);
    if (!hasInput()) {
        joinThreadWithoutInput();
        return;
    }
    if (isOnOwnThread())
        return;
    // The thread is stopped before inputLock is taken: its own steps take that lock, so holding it
    // here while waiting could keep the thread from ending.
    setState(kStopped);
    stopThread(kStopTimeoutMs);
    CScopedCriticalSection in(inputLock);
    std::lock_guard<std::recursive_mutex> render(renderLock);
    input.store(nullptr, std::memory_order_release);
    clearInputLayout();
    // Audition ends that were not yet serviced belong to the old input; left in place, they would
    // make the next thread seek the new input to the old audition start.
    clearRenderRequests();
}

void CAudioFilePlayerBase::joinThreadWithoutInput()
{
    // At the end of its data the thread lets go of the input itself, tells the listeners and only then ends: it may
    // still be on its way out. It is joined here, so that the next attach starts a thread of its own instead of
    // finding this one still running and starting none (the input would then never be read, and the song would
    // neither play nor end).
    if (!isCurrentThread())
        stopThread(kStopTimeoutMs);
}

void CAudioFilePlayerBase::clearRenderRequests()
{
    auditionForwardEnds.store(0, std::memory_order_relaxed);
    auditionBackwardEnds.store(0, std::memory_order_relaxed);
}

void CAudioFilePlayerBase::applyOutputRate(float rate)
{
    dynamicControl->setSampleRate(static_cast<uint64_t>(rate));
}

float CAudioFilePlayerBase::setOutputSampleRate(float rate)
{
    // With an unchanged rate, or on the player's own thread, nothing is touched and the return
    // value is the rate still in force.
    if (rate != outputRate.load(std::memory_order_relaxed) && !isOnOwnThread()) {
        setState(kStopped);
        stopThread(kStopTimeoutMs);
        outputRate.store(rate, std::memory_order_relaxed);
        {
            std::lock_guard<std::recursive_mutex> render(renderLock);
            applyOutputRate(rate);
        }
        configureConversion(highQuality.load(std::memory_order_relaxed));
        // getRawPosition divides rendered frames by the output rate, so a count made at the old
        // rate would mean another time: 48000 frames are 1 s at 48000 Hz but 0.5 s at 96000 Hz.
        // Playback therefore starts over from zero.
        locate(0.0);
        startThread(getThreadPriority());
    }
    return outputRate.load(std::memory_order_relaxed);
}

void CAudioFilePlayerBase::setHighQuality(bool flag)
{
    if (isOnOwnThread())
        return;
    // The thread must be stopped before the conversion is configured anew. The transport is left
    // stopped; nothing here returns it to playing.
    highQuality.store(flag, std::memory_order_relaxed);
    setState(kStopped);
    stopThread(kStopTimeoutMs);
    configureConversion(flag);
    // The ring read ahead of the output; going on from the read position would skip what was buffered.
    locate(getPosition());
    startThread(getThreadPriority());
}

void CAudioFilePlayerBase::setMasterVolume(float dB)
{
    dynamicControl->setVolumeDb(dB);
}

float CAudioFilePlayerBase::getMasterVolume()
{
    return dynamicControl->getVolumeDb();
}

double CAudioFilePlayerBase::resetLocateTarget()
{
    // A negative value means that there is no target, and getCurrentMarkerIndex then goes by the
    // position alone.
    locateTarget.store(-1.0, std::memory_order_relaxed);
    return getPosition();
}

// ---- Transport ----

void CAudioFilePlayerBase::play()
{
    if (!hasInput())
        return;
    const int32_t s = getState();
    // While scanning, the input was moved in jumps, so normal play begins with a relocation to the
    // position last reported.
    if (s == kFastForward || s == kRewind)
        locate(getPosition());
    setState(kPlaying);
    wake();
}

void CAudioFilePlayerBase::stop()
{
    // A player already stopped returns here, so repeated calls do not notify the listener again.
    // stopAndRewind has no such check and notifies on each call.
    if (getState() == kStopped)
        return;
    setState(kStopped);
    locate(getPosition());
    notifyPlayerDidStop();
}

void CAudioFilePlayerBase::stopAndRewind()
{
    setState(kStopped);
    if (getPosition() > 0.0)
        locate(0.0);
    dynamicControl->resetPeaks();
    notifyPlayerDidStop();
}

void CAudioFilePlayerBase::fastForward()
{
    if (!hasInput() || getState() == kFastForward)
        return;
    // The target is taken from the position before anything moves. The counters are cleared before
    // the state changes, so that the first jump is not brought forward by counts from an earlier
    // scan.
    const double target = fastForwardTarget();
    resetScanCounters();
    locate(target);
    setState(kFastForward);
    wake();
}

void CAudioFilePlayerBase::resetScanCounters()
{
    scanRenderCounter.store(0, std::memory_order_relaxed);
    scanFillCounter.store(0, std::memory_order_relaxed);
}

double CAudioFilePlayerBase::fastForwardTarget()
{
    const double p = getPosition();
    // Scanning starts two seconds ahead, except at the very start, where it begins at zero so that
    // the opening is heard: 10 s gives 12 s, 0 s stays 0 s.
    return p > 0.0 ? p + 2.0 : 0.0;
}

void CAudioFilePlayerBase::rewind()
{
    if (!hasInput() || getState() == kRewind)
        return;
    resetScanCounters();
    // Rewinding begins three seconds back, so from 10 s the request is 7 s; near the start the
    // request can be negative.
    locate(getPosition() - 3.0);
    setState(kRewind);
    wake();
}

void CAudioFilePlayerBase::auditionForward()
{
    if (!hasInput() || getState() != kStopped)
        return;
    const double start = getPosition();
    // At most two seconds are played, and no more than the track has left: at 44100 Hz that is
    // 88200 frames, or 22050 with half a second to go. The start and the count are stored before
    // the state is set, because the render side acts on the state.
    const double length = std::clamp(trackLength(getCurrentTrack()) - start, 0.0, 2.0);
    auditionStart.store(start, std::memory_order_relaxed);
    auditionRemaining.store(static_cast<uint64_t>(outputRate.load(std::memory_order_relaxed) * length),
                            std::memory_order_relaxed);
    setState(kAuditionForward);
    wake();
}

void CAudioFilePlayerBase::auditionBackward()
{
    if (!hasInput() || getState() != kStopped)
        return;
    const double p = getPosition();
    // The length follows from the position locate returns, not from a fixed two seconds. From 1.5
    // s, if locate returns 0, the audition lasts 1.5 s, which is 66150 frames at 44100 Hz, and
    // ends where it was asked for.
    const double q = locate(getPosition() - 2.0);
    const double length = p - q;
    auditionRemaining.store(length > 0.0 ? static_cast<uint64_t>(outputRate.load(std::memory_order_relaxed) * length)
                                         : 0,
                            std::memory_order_relaxed);
    setState(kAuditionBackward);
    wake();
}

double CAudioFilePlayerBase::setPositionPercent(double percent)
{
    if (!hasInput())
        return 0.0;
    // The percentage refers to the current track, not the whole input: 50 in a track of 200 s asks
    // for 100 s. The result is read back from the position, so it can differ from the request.
    locate(percent * 0.01 * trackLength(getCurrentTrack()));
    return getPositionPercent();
}

bool CAudioFilePlayerBase::setContinuousPlay(bool on)
{
    continuousPlay.store(on, std::memory_order_relaxed);
    return isContinuousPlay();
}

int CAudioFilePlayerBase::setCurrentTrack(int track)
{
    int n = 0;
    {
        CScopedCriticalSection in(inputLock);
        CAudioPlayerInput* current = input.load(std::memory_order_acquire);
        if (current == nullptr)
            return 0;
        // The input decides which track it really takes, and the position is set from that answer
        // rather than from the argument.
        n = current->setCurrentTrack(track);
        refreshInputSnapshot(current);
    }
    // The base becomes the track's start and the frame count zero, so getPosition, which subtracts
    // that start, reads zero.
    positionBase.store(trackStart(n), std::memory_order_relaxed);
    renderedFrames.store(0, std::memory_order_relaxed);
    return n;
}

void CAudioFilePlayerBase::inputLengthChanged()
{
    CScopedCriticalSection in(inputLock);
    // With no input attached the null pointer is passed on, and the refresh returns without
    // touching the atomics.
    refreshInputSnapshot(input.load(std::memory_order_acquire));
}

int CAudioFilePlayerBase::nextInputTrack()
{
    int n = 0;
    {
        CScopedCriticalSection in(inputLock);
        CAudioPlayerInput* current = input.load(std::memory_order_acquire);
        if (current == nullptr)
            return 0;
        // Works as setCurrentTrack does, except that the input picks the track.
        n = current->nextTrack();
        refreshInputSnapshot(current);
    }
    positionBase.store(trackStart(n), std::memory_order_relaxed);
    renderedFrames.store(0, std::memory_order_relaxed);
    return n;
}

int CAudioFilePlayerBase::getCurrentTrack()
{
    return hasInput() ? snapshotTrack.load(std::memory_order_acquire) : 0;
}

CDynamicControl* CAudioFilePlayerBase::getDynamicControl()
{
    return dynamicControl.get();
}

double CAudioFilePlayerBase::getRawPosition() const
{
    const double rate = outputRate.load(std::memory_order_relaxed);
    const double frames = static_cast<double>(renderedFrames.load(std::memory_order_relaxed));
    // Seconds from the start of the whole input, across tracks: a base of 10 s and 24000 frames at
    // 48000 Hz give 10.5 s. The value is not limited at either end; getPosition does that.
    return positionBase.load(std::memory_order_relaxed) + (rate > 0.0 ? frames / rate : 0.0);
}

double CAudioFilePlayerBase::seekSeconds(double seconds, uint64_t rate)
{
    // Written as a negated comparison so that NaN also gives zero.
    if (!(seconds > 0.0))
        return 0.0;
    if (rate == 0)
        return seconds;
    const double r = static_cast<double>(rate);
    // Aims at the middle of a frame, so that a later conversion that truncates lands on the same
    // frame. At a rate of 100, 0.29 s multiplies to just under 29; the small addend lifts it to
    // frame 29, and the result 0.295 truncates to 29 again.
    return (std::floor(seconds * r + 1e-6) + 0.5) / r;
}

double CAudioFilePlayerBase::getPosition()
{
    if (!hasInput())
        return 0.0;
    const int cur = snapshotTrack.load(std::memory_order_acquire);
    // The raw position counts from the start of the input, so the track's start is taken off and
    // the result held within the track.
    const double p = getRawPosition() - trackStart(cur);
    if (p < 0.0)
        return 0.0;
    return std::min(p, trackLength(cur));
}

double CAudioFilePlayerBase::getPositionPercent()
{
    if (!hasInput())
        return 0.0;
    const double length = trackLength(getCurrentTrack());
    if (length <= 0.0)
        return 0.0;
    return std::clamp(getPosition() / length * 100.0, 0.0, 100.0);
}

void CAudioFilePlayerBase::getPeakLevels(float* levelsDb)
{
    if (levelsDb == nullptr)
        return;
    // The caller's array must have room for one value per channel, at most two.
    for (unsigned ch = 0; ch < channelCount; ++ch)
        levelsDb[ch] = dynamicControl->takePeak(ch);
}

bool CAudioFilePlayerBase::isContinuousPlay()
{
    return continuousPlay.load(std::memory_order_relaxed);
}

bool CAudioFilePlayerBase::isContinuousEndReached()
{
    return isContinuousPlay() && isInputExhausted();
}

bool CAudioFilePlayerBase::isContinuousRewindAtStart()
{
    if (!isContinuousPlay() || getState() != kRewind || !hasInput())
        return false;
    // Either the input's very start is reached, or the start of a later track. getPosition turns a
    // time before the track into zero, so the percentage test also holds once the rewind has
    // passed that start.
    return getRawPosition() <= 0.0 || (getCurrentTrack() != 0 && getPositionPercent() <= 0.0);
}

bool CAudioFilePlayerBase::isBuffering()
{
    return hasInput() && isActive() && getBufferFillPercent() < 50.0;
}

// ---- Tracks and markers ----

CMarker* CAudioFilePlayerBase::getMarker()
{
    return &marker;
}

bool CAudioFilePlayerBase::locateTrack(int track)
{
    // The number is a marker index, not an input track. A negative one means the start of the
    // input, which previousTrack relies on when no earlier marker is left.
    if (!hasInput())
        return false;
    if (track < 0) {
        locate(0.0);
        locateTarget.store(0.0, std::memory_order_relaxed);
        return true;
    }
    if (static_cast<uint64_t>(track) >= marker.getCount())
        return false;
    const double t = marker.get(track);
    locate(t);
    // The exact marker time is remembered because the position read back may fall slightly before
    // it, which would make getCurrentMarkerIndex answer with the previous marker.
    locateTarget.store(t, std::memory_order_relaxed);
    return true;
}

bool CAudioFilePlayerBase::nextTrack()
{
    if (!hasInput())
        return false;
    return locateTrack(getCurrentMarkerIndex() + 1);
}

bool CAudioFilePlayerBase::previousTrack()
{
    if (!hasInput())
        return false;
    int i = getCurrentMarkerIndex();
    const double position = getPosition();
    if (!isActive()) {
        // At rest, a position no more than half a millisecond past the marker counts as being on
        // it and goes one back; further in, the marker itself is the goal.
        if (!(position - 0.0005 > marker.get(i)))
            --i;
    } else {
        // While active, the goal is the last marker more than one second behind. With markers at
        // 0, 10 and 20 s, a call at 20.5 s goes to 10 and a call at 22 s goes to 20. The index is
        // tested before the marker is read.
        while (i >= 0 && !(marker.get(i) < position - 1.0))
            --i;
    }
    return locateTrack(i);
}

int CAudioFilePlayerBase::getCurrentMarkerIndex()
{
    const double target = locateTarget.load(std::memory_order_relaxed);
    double t = getPosition();
    if (target >= 0.0)
        t = !isActive() ? target : std::max(t, target);
    return marker.getIndexAt(t);
}

// ---- Render ----

int64_t CAudioFilePlayerBase::renderOutput(const float** inputs, float** outputs, int64_t numSamples)
{
    (void)inputs;
    // The audio callback must not wait for a control thread, so the lock is only tried.
    std::unique_lock<std::recursive_mutex> render(renderLock, std::try_to_lock);
    if (!render.owns_lock()) {
        // A relocation or reconfiguration holds the chain: this block is silent.
        renderWhileBusy(outputs, numSamples);
        return 0;
    }
    // The state is read once, so the audible test and the switch below agree even if a control
    // thread changes it in between.
    const int32_t state = getState();
    const bool audible = isThreadRunning() && !isPrefilling() &&
                         (state == kPlaying || state == kFastForward || state == kRewind || state == kAuditionForward ||
                          state == kAuditionBackward);
    if (!audible || isFadeOutPending()) {
        // Whatever silences the output (a stop, a relocation, a new prefill) lets what was playing fade out first.
        const int64_t faded = std::clamp<int64_t>(renderFadeOut(outputs, numSamples), 0, numSamples);
        renderSilence(outputs, numSamples - faded, faded);
        return 0;
    }
    switch (state) {
    case kPlaying:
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

void CAudioFilePlayerBase::renderWhileBusy(float** outputs, int64_t count)
{
    clearFloatSamples(outputs, static_cast<uint64_t>(count), channelCount, 0);
}

int64_t CAudioFilePlayerBase::renderFastForwardBlock(float** outputs, int64_t count)
{
    return renderScanBlock(outputs, count, true);
}

int64_t CAudioFilePlayerBase::renderRewindBlock(float** outputs, int64_t count)
{
    return renderScanBlock(outputs, count, false);
}

int64_t CAudioFilePlayerBase::renderScanBlock(float** outputs, int64_t count, bool forward)
{
    const float rate = outputRate.load(std::memory_order_relaxed);
    // The fade position is set before the block is rendered, as the position jumps during a scan.
    dynamicControl->setFadePosition(getRawPosition());
    const int64_t r = processBlock(outputs, count);
    const double half = static_cast<double>(rate) * 0.5;
    // After half a second's worth of counted frames the reported position jumps three seconds: at
    // 44100 Hz the threshold is 22050 and the step 132300 frames. Subtracting the threshold
    // instead of clearing keeps the excess, so a count of 22500 leaves 450. stepScanInput makes
    // the matching jump in the input.
    if (static_cast<double>(scanRenderCounter.load(std::memory_order_relaxed)) > half) {
        scanRenderCounter.fetch_sub(static_cast<uint64_t>(half), std::memory_order_relaxed);
        const auto step = static_cast<int64_t>(rate * 3.0f);
        renderedFrames.fetch_add(forward ? step : -step, std::memory_order_relaxed);
    }
    return r;
}

bool CAudioFilePlayerBase::playAuditionPart(float** outputs, int64_t count, int64_t granule, int64_t& result)
{
    const uint64_t remaining = auditionRemaining.load(std::memory_order_relaxed);
    // The comparison is strict: a block that uses up exactly what remains takes the path below and
    // ends the audition.
    if (static_cast<uint64_t>(count) < remaining) {
        result = processBlock(outputs, count);
        auditionRemaining.fetch_sub(static_cast<uint64_t>(count), std::memory_order_relaxed);
        return false;
    }
    // The last part is rounded down to whole granules and the rest of the block is silent. With
    // 100 frames left in a block of 512, a granule of 1 plays 100 and clears 412; a granule of 8
    // would play 96.
    const auto played = static_cast<int64_t>(remaining) / granule * granule;
    result = played > 0 ? processBlock(outputs, played) : 0;
    renderSilence(outputs, count - played, played);
    auditionRemaining.store(0, std::memory_order_relaxed);
    return true;
}

int64_t CAudioFilePlayerBase::renderAuditionForward(float** outputs, int64_t count)
{
    int64_t r = 0;
    // The return to the start and the event are the player thread's (they seek the input).
    if (playAuditionPart(outputs, count, 1, r) && exchangeState(kAuditionForward, kStopped))
        auditionForwardEnds.fetch_add(1, std::memory_order_release);
    return r;
}

int64_t CAudioFilePlayerBase::renderAuditionBackward(float** outputs, int64_t count)
{
    int64_t r = 0;
    // The end is counted only if the state exchange succeeds, so an audition that was already
    // stopped or replaced by another call reports no end.
    if (playAuditionPart(outputs, count, 1, r) && exchangeState(kAuditionBackward, kStopped))
        auditionBackwardEnds.fetch_add(1, std::memory_order_release);
    return r;
}

// ---- Player thread helpers ----

void CAudioFilePlayerBase::serviceRenderRequests()
{
    // Taking the counts and zeroing them in one step means each end is handled once, even if the
    // render side adds another meanwhile. The acquire pairs with the release of the increments.
    const uint32_t forwardEnds = auditionForwardEnds.exchange(0, std::memory_order_acquire);
    const uint32_t backwardEnds = auditionBackwardEnds.exchange(0, std::memory_order_acquire);
    if (forwardEnds > 0) {
        // Back to where the audition started.
        locate(auditionStart.load(std::memory_order_relaxed));
        for (uint32_t i = 0; i < forwardEnds; ++i)
            notifyTransportStopped();
    }
    if (backwardEnds > 0) {
        // Stopped where the audition started (the end of what it played): drop what was read beyond it.
        locate(getPosition());
        notifyPlayerDidStop();
        for (uint32_t i = 0; i < backwardEnds; ++i)
            notifyTransportStopped();
    }
}

int32_t CAudioFilePlayerBase::stepScanInput(CAudioPlayerInput* current)
{
    const int32_t s = getState();
    const float rate = outputRate.load(std::memory_order_relaxed);
    if ((s == kRewind || s == kFastForward) &&
        static_cast<double>(scanFillCounter.load(std::memory_order_relaxed)) > rate * 0.5) {
        // Moves the input by three seconds per half second's worth of counted frames, from its own
        // read position: at 10 s, fast forward seeks to 13 s and rewind to 7 s. Near the start the
        // target is held at zero.
        const double target = current->getPositionSeconds() + (s == kFastForward ? 3.0 : -3.0);
        current->seekSeconds(std::max(target, 0.0));
        scanFillCounter.fetch_sub(static_cast<uint64_t>(rate * 0.5), std::memory_order_relaxed);
    }
    // Returns the state that was acted on, so the caller can go on with the same one.
    return s;
}

void CAudioFilePlayerBase::idleWait()
{
    // At rest the thread takes the wait that wake can end, which play and the other transport
    // calls use; in any other case it polls with a plain sleep.
    if (isTransportAtRest()) {
        restWaits.fetch_add(1, std::memory_order_relaxed);
        waitForWake(kRestWaitMs);
    } else {
        idlePolls.fetch_add(1, std::memory_order_relaxed);
        sleep(kIdleWaitMs);
    }
}

bool CAudioFilePlayerBase::isTransportAtRest()
{
    // An audition ends by setting the state to stopped from the render side, which does not wake
    // the thread. Counts still pending therefore rule out the rest wait until
    // serviceRenderRequests has taken them.
    return getState() == kStopped && auditionForwardEnds.load(std::memory_order_acquire) == 0 &&
           auditionBackwardEnds.load(std::memory_order_acquire) == 0;
}

void CAudioFilePlayerBase::waitWhileInputPrepares()
{
    while (!threadShouldExit()) {
        bool preparing = false;
        {
            // The lock is held only for the query and not during the sleep, so other threads can
            // reach the input between polls. The pointer is read anew each time, and a missing
            // input ends the wait.
            CScopedCriticalSection in(inputLock);
            CAudioPlayerInput* current = input.load(std::memory_order_acquire);
            preparing = current != nullptr && current->isPreparing();
        }
        if (!preparing)
            return;
        sleep(kIdleWaitMs);
    }
}

bool CAudioFilePlayerBase::dropInputAtEndOfData()
{
    if (!releaseInputAtEndOfData())
        return false;
    // Listeners are called after releaseInputAtEndOfData has given up inputLock, and by then
    // hasInput no longer sees the old input.
    notifyEndOfInputReached();
    return true;
}

bool CAudioFilePlayerBase::releaseInputAtEndOfData()
{
    CScopedCriticalSection in(inputLock);
    // A relocation holds inputLock while it seeks the input and empties the ring: after it, the input is no longer at
    // the end of its data.
    if (!isInputEndOfData() || hasOutputToPlayOut())
        return false;
    // Only the state and the pointer change here: the input is not deleted, and the track layout
    // stays until the next attach or detach.
    setState(kStopped);
    input.store(nullptr, std::memory_order_release);
    return true;
}

bool CAudioFilePlayerBase::isNextTrackApproaching(double lookAheadSeconds)
{
    if (!hasInput())
        return false;
    const int32_t s = getState();
    if (s != kPlaying && s != kFastForward)
        return false;
    const int cur = getCurrentTrack();
    // The starts hold one entry more than there are tracks. Two tracks give three entries, so
    // track 1 is the last and returns here, while track 0 goes on.
    if (static_cast<size_t>(cur) + 2 >= trackFrameStarts.size())
        return false; // no track after the current one
    // With a track of 180 s and a look-ahead of 5 s this turns true at 175 s and stays true until
    // the track changes.
    return getPosition() + lookAheadSeconds >= trackLength(cur);
}

void CAudioFilePlayerBase::notifyTransportStopped()
{
    callListeners([this](CAudioFileTransportListener* l) { l->transportStopped(this); });
}

void CAudioFilePlayerBase::notifyEndOfInputReached()
{
    callListeners([this](CAudioFileTransportListener* l) { l->endOfInputReached(this); });
}

void CAudioFilePlayerBase::notifyNextTrackApproaching()
{
    callListeners([this](CAudioFileTransportListener* l) { l->nextTrackApproaching(this); });
}

void CAudioFilePlayerBase::notifyPlayerDidStop()
{
    // This single listener comes from the constructor and may be null; it is separate from the
    // transport listeners reached through callListeners.
    if (playerListener != nullptr)
        playerListener->playerDidStop();
}
