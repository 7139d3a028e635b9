#pragma once
// A synthetic player input for the player tests: tracks of given lengths played as one gapless stream, whose
// samples name their own frame, so that any output sample tells which source frame it came from. It can be
// truncated (it declares more frames than it delivers and then reports the end of its data), slow (each read
// sleeps), marked as on an optical disc, or preparing for a number of polls. PCM inputs deliver a ramp or a
// tone; DSD inputs (1 bit per sample) a byte pattern or a given bit stream.
#include "engine/foundation/input/CAudioPlayerInput.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace playertest
{

class PlayerTestInput : public CAudioPlayerInput
{
public:
    struct Spec {
        uint32_t rate = 44100;
        uint32_t channels = 2;
        uint32_t bits = 32; // 1 for a DSD input
        std::vector<int64_t> tracks{44100};
        /// Frames delivered before the data ends early (-1: all of them).
        int64_t availableFrames = -1;
        bool optical = false;
        int preparingPolls = 0;
        /// Microseconds each read sleeps (a slow medium).
        int readDelayUs = 0;
        /// Marker positions in frames.
        std::vector<int64_t> markers;
        /// PCM sample of a frame and channel; default: rampSample.
        std::function<float(int64_t frame, unsigned channel)> sample;
        /// DSD byte (8 samples, MSB first) at a byte index and channel; default: dsdPatternByte.
        std::function<uint8_t(int64_t byteIndex, unsigned channel)> dsdByte;

        Spec& withRate(uint32_t v)
        {
            rate = v;
            return *this;
        }
        Spec& withChannels(uint32_t v)
        {
            channels = v;
            return *this;
        }
        Spec& withBits(uint32_t v)
        {
            bits = v;
            return *this;
        }
        Spec& withTracks(std::vector<int64_t> v)
        {
            tracks = std::move(v);
            return *this;
        }
        Spec& withAvailableFrames(int64_t v)
        {
            availableFrames = v;
            return *this;
        }
        Spec& withOptical(bool v)
        {
            optical = v;
            return *this;
        }
        Spec& withPreparingPolls(int v)
        {
            preparingPolls = v;
            return *this;
        }
        Spec& withReadDelayUs(int v)
        {
            readDelayUs = v;
            return *this;
        }
        Spec& withMarkers(std::vector<int64_t> v)
        {
            markers = std::move(v);
            return *this;
        }
        Spec& withSample(std::function<float(int64_t, unsigned)> v)
        {
            sample = std::move(v);
            return *this;
        }
        Spec& withDsdByte(std::function<uint8_t(int64_t, unsigned)> v)
        {
            dsdByte = std::move(v);
            return *this;
        }
    };

    explicit PlayerTestInput(Spec spec);

    /// A value that names its frame exactly: (frame mod 2^20 - 2^19) / 2^19, negated on channel 1.
    static float rampSample(int64_t frame, unsigned channel);
    /// The frame (mod 2^20) that a ramp sample of channel 0 names.
    static int64_t rampFrame(float value);
    /// Bytes that name their place: no stretch of them repeats.
    static uint8_t dsdPatternByte(int64_t byteIndex, unsigned channel);

    uint32_t getSampleRate() override { return spec.rate; }
    uint32_t getBitsPerSample() override { return spec.bits; }
    uint32_t getChannelCount() override { return spec.channels; }
    int64_t getFrameCount() override { return total; }
    int64_t getPosition() override { return position; }
    int64_t seek(int64_t frame) override;

    int setCurrentTrack(int track) override;
    int getCurrentTrack() override { return currentTrack; }
    int nextTrack() override;
    int getTrackCount() override { return static_cast<int>(spec.tracks.size()); }
    int64_t getTrackFrameCount(int track) override;
    int64_t getTrackPosition(int track) override;
    int64_t seekTrack(int track, int64_t frame) override;
    double getTrackLengthSeconds(int track) override;
    double getTrackPositionSeconds(int track) override;
    double seekTrackSeconds(int track, double seconds) override;

    int64_t readFloat(float* const* planes, int64_t frames, int64_t offset) override;
    int64_t readDsd(uint8_t* const* planes, int64_t bits, int64_t bitOffset) override;
    const std::vector<int64_t>& getMarkerFrames() override { return spec.markers; }
    bool isEndOfData() override { return endOfData; }
    bool isPreparing() override;
    void prepare() override { prepared.fetch_add(1); }
    bool isOnOpticalDisc() override { return spec.optical; }
    bool reopen() override { return true; }

    int64_t trackStartFrame(int track) const;
    /// Reads and track seeks made so far (any thread).
    uint64_t getReadCount() const { return reads.load(); }
    uint64_t getSeekCount() const { return seeks.load(); }
    int getPrepareCount() const { return prepared.load(); }

private:
    int64_t limit() const { return spec.availableFrames >= 0 ? spec.availableFrames : total; }

    Spec spec;
    int64_t total = 0;
    int64_t position = 0;
    int currentTrack = 0;
    bool endOfData = false;
    int preparingLeft = 0;
    std::atomic<uint64_t> reads{0};
    std::atomic<uint64_t> seeks{0};
    std::atomic<int> prepared{0};
};

} // namespace playertest
