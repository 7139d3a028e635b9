/*
 * Turns up to four lanes of float samples into packed DSD bits, each lane reading either its
 * direct generator (source 1) or the shared modulator (source 0). process passes the samples
 * through a 4096-sample delay line to processChunks, which writes the streams in use into each
 * lane's switch, advances it and reads the finished bytes out. setLaneMode sets up a change of
 * stream that these later chunks carry through.
 */
#include "engine/dsp/dsdout/CSwitchedDsdOutputQuad.h"

#include <algorithm>
#include <cstring>

namespace
{

int heldLaneCount(int requested)
{
    return std::clamp(requested, 1, 4);
}

// The bits of the DSD silence byte 0x96 as +/-1.0, repeated.
void fillSilence(float* line, int64_t length)
{
    // Four values of each sign, so a whole byte sums to zero; shifting the line by multiples of 8
    // keeps the pattern aligned to output bytes.
    static constexpr float kPattern[8] = {1.0f, -1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f};
    for (int64_t i = 0; i < length; ++i)
        line[i] = kPattern[i % 8];
}

} // namespace

// The modulator is declared before laneCount and so is built first; the held count is therefore
// computed again, not read from the member. resetLaneState gives the uninitialised delay arrays
// their first contents.
CSwitchedDsdOutputQuad::CSwitchedDsdOutputQuad(int requestedLanes)
    : modulator(static_cast<int16_t>(heldLaneCount(requestedLanes))), laneCount(heldLaneCount(requestedLanes)),
      delayLength(kDelayLength)
{
    for (int lane = 0; lane < 4; ++lane) {
        lanes[lane].delay.reset(new float[kDelayLength]);
        delayPlanes[lane] = lanes[lane].delay.get();
        resetLaneState(lane);
    }
}

CSwitchedDsdOutputQuad::~CSwitchedDsdOutputQuad() = default;

void CSwitchedDsdOutputQuad::resetLaneState(int lane)
{
    Lane& l = lanes[lane];
    l.bufferSwitch.reset();
    l.generator.setMuted(true);
    l.bufferSwitch.select(1, 0);
    fillSilence(l.delay.get(), delayLength);
}

void CSwitchedDsdOutputQuad::resetAll()
{
    for (int lane = 0; lane < 4; ++lane)
        resetLaneState(lane);
    modulator.resetAll();
}

void CSwitchedDsdOutputQuad::resetLane(int lane)
{
    if (lane < 0 || lane >= laneCount)
        return;
    resetLaneState(lane);
    modulator.resetLane(lane);
}

bool CSwitchedDsdOutputQuad::isLaneDirect(int lane) const
{
    if (lane < 0 || lane >= laneCount)
        return false;
    return lanes[lane].bufferSwitch.getCurrentSource() == 1 && !lanes[lane].generator.isMuted();
}

bool CSwitchedDsdOutputQuad::isLaneDirectMuted(int lane) const
{
    if (lane < 0 || lane >= laneCount)
        return false;
    return lanes[lane].bufferSwitch.getCurrentSource() == 1 && lanes[lane].generator.isMuted();
}

bool CSwitchedDsdOutputQuad::isLaneOverloaded(int lane)
{
    if (lane < 0 || lane >= laneCount)
        return false;
    return modulator.isChannelOverloaded(lane);
}

void CSwitchedDsdOutputQuad::setLaneMode(int mode, int lane)
{
    if (lane < 0 || lane >= laneCount || mode < 0 || mode > 2)
        return;
    Lane& l = lanes[lane];
    CDsdParallelBufferSwitch& sw = l.bufferSwitch;
    if (mode == 0 || mode == 1) {
        if (sw.getCurrentSource() == 1) {
            sw.select(1, 0); // cancels a pending change to the modulated stream
            modulator.clearIdleOffset(lane);
        } else if (sw.getState() == CDsdParallelBufferSwitch::kIdle) {
            sw.requestSwitch(1);
            // The idle offset has to end first: processChunks looks for a switch point only once
            // hasIdleOffset is false. A repeated request finds the switch busy and changes nothing
            // but the muting.
            modulator.setIdleOffset(lane);
        }
        l.generator.setMuted(mode == 0);
        return;
    }
    if (sw.getCurrentSource() == 0) {
        sw.select(0, 0); // cancels a pending change to the direct stream
        modulator.clearIdleOffset(lane);
    } else if (sw.getState() == CDsdParallelBufferSwitch::kIdle) {
        // The modulator may have advanced this lane along with its neighbours, or stood still, so
        // the lane starts from a cleared state.
        modulator.resetLane(lane);
        const int64_t fillBits = sw.getFill() * 8;
        if (l.generator.isMuted())
            sw.select(0, fillBits);
        else
            sw.selectAtBestPoint(0, fillBits, false); // a fade or conversion starts: no waiting
    }
}

int CSwitchedDsdOutputQuad::processChunks(const float* const* input, uint8_t* const* output, int count)
{
    int done = 0;
    while (done < count) {
        // Lane 0's free space sizes the chunk for all lanes, which advance and read equal amounts
        // here. Less than a whole byte ends the loop with a shorter count returned.
        const int n = static_cast<int>(std::min<int64_t>(lanes[0].bufferSwitch.getWritableBytes() * 8, count - done));
        if (n < 8)
            break;
        const float* modIn[4];
        uint8_t* modOut[4];
        bool modulatorNeeded = false;
        for (int lane = 0; lane < laneCount; ++lane) {
            Lane& l = lanes[lane];
            CDsdParallelBufferSwitch& sw = l.bufferSwitch;
            if (sw.getCurrentSource() == 1 || sw.getState() != CDsdParallelBufferSwitch::kIdle)
                l.generator.generate(input[lane] + done, sw.getWritePointer(1), n);
            if (sw.getCurrentSource() == 0 || sw.getState() != CDsdParallelBufferSwitch::kIdle)
                modulatorNeeded = true;
            modIn[lane] = input[lane] + done;
            modOut[lane] = sw.getWritePointer(0);
        }
        if (modulatorNeeded)
            modulator.process(modIn, modOut, n);
        for (int lane = 0; lane < laneCount; ++lane) {
            CDsdParallelBufferSwitch& sw = lanes[lane].bufferSwitch;
            sw.advanceWrite(n / 8);
            // Placed after advanceWrite so that the fill includes the new chunk, and before read
            // so that the change can fall in bytes not yet output. Without a suitable point the
            // request stands and the next chunk tries again.
            if (sw.getState() == CDsdParallelBufferSwitch::kSwitchRequested && !modulator.hasIdleOffset(lane))
                sw.selectAtBestPoint(1, sw.getFill() * 8, true); // back to the file's bits: may wait
            sw.read(output[lane] + done / 8, n);
        }
        done += n;
    }
    return done;
}

int CSwitchedDsdOutputQuad::process(const float* const* input, uint8_t* const* output, int count)
{
    if (count < 8)
        return 0;
    // Rounds down to whole bytes: 1003 gives 1000, and the last three samples are neither output
    // nor stored.
    const int total = count & ~7;
    if (total <= delayLength) {
        const int produced = processChunks(delayPlanes, output, total);
        for (int lane = 0; lane < laneCount; ++lane) {
            float* line = lanes[lane].delay.get();
            // The line may move only after processChunks has read its oldest samples. With total
            // 1000, 3096 samples shift down and 1000 new ones follow them.
            std::memmove(line, line + total, static_cast<size_t>(delayLength - total) * sizeof(float));
            std::memcpy(line + (delayLength - total), input[lane], static_cast<size_t>(total) * sizeof(float));
        }
        return produced;
    }
    // For 10000 samples, the 4096 stored ones come out first, then input samples 0 to 5903,
    // written 512 bytes further on; the last 4096 refill the line.
    int produced = processChunks(delayPlanes, output, static_cast<int>(delayLength));
    uint8_t* shifted[4];
    for (int lane = 0; lane < 4; ++lane)
        shifted[lane] = lane < laneCount ? output[lane] + delayLength / 8 : nullptr;
    produced += processChunks(input, shifted, total - static_cast<int>(delayLength));
    for (int lane = 0; lane < laneCount; ++lane)
        std::memcpy(lanes[lane].delay.get(), input[lane] + (total - delayLength),
                    static_cast<size_t>(delayLength) * sizeof(float));
    return produced;
}
