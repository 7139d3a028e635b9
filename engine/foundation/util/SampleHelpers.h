#pragma once
// Plane operations on 32-bit PCM samples, time splitting and level helpers.
//
// A plane set is an array of per-channel pointers. A null destination pointer skips its channel; a source
// plane must exist for every channel whose destination is not null. Offsets count 32-bit samples from the
// start of each plane. Source and destination may be the same plane set (in place). Every function returns
// the count it was given; none allocates.
#include <cstdint>

/// 10^((0.5k - 60) / 20) for k = 0..127: -60 dB up to +3.5 dB in half decibels.
extern const float peakLevelTable[128];

/// Splits seconds into whole hours, whole minutes and the remaining seconds (fraction kept);
/// each output that would be 0 or negative is 0.
void splitSecondsToHms(double seconds, int& hours, int& minutes, float& remainingSeconds);

/// 10^(dB / 20), computed in double.
float decibelsToGain(float dB);

/// Peak of |samples| rounded up to a half decibel, in -60.0 ... +3.5 dB; silence gives -60.0.
float findPeakLevel(const float* samples, uint64_t count);

/// Interleaved little-endian integer samples of bitsPerSample / 8 bytes into left-justified 32-bit planes.
uint64_t unpackLittleEndianToInt32(const uint8_t* src, int32_t* const* dst, uint64_t frames, unsigned channels,
                                   int bitsPerSample, uint64_t dstOffset);
/// The same for big-endian samples.
uint64_t unpackBigEndianToInt32(const uint8_t* src, int32_t* const* dst, uint64_t frames, unsigned channels,
                                int bitsPerSample, uint64_t dstOffset);

/// float = int32 x 2^-31. dst may be the source planes reinterpreted (in place).
uint64_t int32ToFloat(const int32_t* const* src, float* const* dst, uint64_t frames, unsigned channels,
                      uint64_t srcOffset, uint64_t dstOffset);

/// Moves frames 32-bit samples per channel; source and destination ranges may overlap.
uint64_t copySamples(const int32_t* const* src, int32_t* const* dst, uint64_t frames, unsigned channels,
                     uint64_t srcOffset, uint64_t dstOffset);
uint64_t copySamples(const float* const* src, float* const* dst, uint64_t frames, unsigned channels, uint64_t srcOffset,
                     uint64_t dstOffset);

/// Zeroes frames 32-bit samples per channel from offset.
uint64_t clearInt32Samples(int32_t* const* planes, uint64_t frames, unsigned channels, uint64_t offset);
uint64_t clearFloatSamples(float* const* planes, uint64_t frames, unsigned channels, uint64_t offset);

/// dst = src x gain.
uint64_t applyGain(const float* const* src, float* const* dst, uint64_t frames, unsigned channels, float gain);
/// dst = src x 0.5.
uint64_t halveSamples(const float* const* src, float* const* dst, uint64_t frames, unsigned channels);
/// dst = min(max(src, low), high).
uint64_t clampSamples(const float* const* src, float* const* dst, uint64_t frames, unsigned channels, float low,
                      float high);

/// Gain ramp from 0 up to 1 over fadeLength frames (the block's length when 0). position is the frame index
/// of the block's first frame relative to the start of the fade (negative before it). curve < 1 is linear,
/// curve >= 1 squared. Frames before the fade are silent; a block after it is copied unchanged.
uint64_t applyFadeIn(const float* const* src, float* const* dst, uint64_t frames, unsigned channels,
                     uint64_t fadeLength, int64_t position, int curve);
/// Gain ramp from 1 down to 0; frames before the fade keep their level, a block after it is silent.
uint64_t applyFadeOut(const float* const* src, float* const* dst, uint64_t frames, unsigned channels,
                      uint64_t fadeLength, int64_t position, int curve);
