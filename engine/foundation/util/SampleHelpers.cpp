/*
 * Holds the arithmetic on PCM planes: unpacking interleaved integers, converting them to float,
 * copying, clearing, scaling, clamping, fading and finding the peak level, along with time
 * splitting and decibel conversion. Plane functions skip a channel whose destination is null and
 * return the frame count they were given. Both byte orders share one unpacking template, and both
 * fades choose between copying, silencing and applyRampToPlane. The only shared data is constant,
 * so calls need no particular order.
 */
#include "engine/foundation/util/SampleHelpers.h"

#include <cmath>
#include <cstring>

// The float plane loops work on eight samples at a time (two four-float GCC/Clang vectors: SSE or NEON
// underneath), then one at a time for the tail. Loads and stores go through memcpy so planes need no
// particular alignment; in-place use is safe because each group is loaded before it is stored.

namespace
{

// Four 32-bit lanes each. Arithmetic, comparisons and the ?: operator act on every lane
// separately, which lets the loops below select values without branching.
typedef float v4f __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));

// p stays a pointer to the plain element type, so no vector alignment is implied. sizeof(V) bytes
// must be readable there.
template <typename V, typename T> inline V load(const T* p)
{
    V v;
    std::memcpy(&v, p, sizeof(V));
    return v;
}

template <typename V, typename T> inline void store(T* p, V v)
{
    std::memcpy(p, &v, sizeof(V));
}

constexpr double int32Scale = 1.0 / 2147483648.0; // 2^-31

// Multiplies a plane by a gain that changes by step per frame. A curve below 1 uses the ramp value
// itself, other curves its square, so halfway the gain is 0.5 or 0.25.
void applyRampToPlane(const float* src, float* dst, uint64_t frames, float start, float step, int curve)
{
    float g = start;
    for (uint64_t i = 0; i < frames; ++i) {
        // Only the copy is clamped while g runs on freely, so a ramp may begin outside 0 to 1 and
        // enter at the right frame. Start -0.5 with step 0.25 gives gains 0, 0, 0, 0.25.
        float c = g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g);
        float gain = curve < 1 ? c : c * c;
        dst[i] = src[i] * gain;
        g += step;
    }
}

void copyPlanes(const float* const* src, float* const* dst, uint64_t frames, unsigned channels)
{
    // A plane that is its own source already holds the result; memmove covers planes that partly
    // overlap.
    for (unsigned ch = 0; ch < channels; ++ch)
        if (dst[ch] != nullptr && dst[ch] != src[ch])
            std::memmove(dst[ch], src[ch], frames * sizeof(float));
}

void silencePlanes(float* const* dst, uint64_t frames, unsigned channels)
{
    for (unsigned ch = 0; ch < channels; ++ch)
        if (dst[ch] != nullptr)
            std::memset(dst[ch], 0, frames * sizeof(float));
}

// Places each sample at the top of its 32-bit word, with the unused low bits zero. Full scale is
// therefore the same for every sample width, and the sign bit lands in bit 31 without separate
// sign extension.
template <bool bigEndian>
uint64_t unpackToInt32(const uint8_t* src, int32_t* const* dst, uint64_t frames, unsigned channels, int bitsPerSample,
                       uint64_t dstOffset)
{
    // Whole bytes only: 24 bits give 3, and anything below 8 gives 0, which is written as silence
    // below.
    const int bytes = bitsPerSample / 8;
    for (unsigned ch = 0; ch < channels; ++ch) {
        int32_t* out = dst[ch];
        if (out == nullptr)
            continue;
        out += dstOffset;
        if (bytes < 1) {
            std::memset(out, 0, frames * sizeof(int32_t));
            continue;
        }
        const uint64_t stride = static_cast<uint64_t>(bytes) * channels;
        // For 24-bit stereo, channel 1 starts at byte 3 and advances 6 bytes per frame.
        const uint8_t* in = src + static_cast<uint64_t>(bytes) * ch;
        // Only the four most significant bytes of a wider sample fit into 32 bits.
        const int used = bytes > 4 ? 4 : bytes;
        // Little-endian samples keep their low bytes first, so these are passed over: a 64-bit
        // sample skips 4. Big-endian samples start with the bytes that are kept and need no skip.
        const int skip = bytes - used;
        for (uint64_t f = 0; f < frames; ++f, in += stride) {
            uint32_t value = 0;
            for (int k = 0; k < used; ++k) {
                // Significance rank 0 = least significant byte of the kept part.
                uint8_t b = bigEndian ? in[used - 1 - k] : in[skip + k];
                // At 16 bits the shifts are 16 and 24, so little-endian bytes 34 12 become
                // 0x12340000. At 24 bits they are 8, 16 and 24.
                value |= static_cast<uint32_t>(b) << (32 - 8 * used + 8 * k);
            }
            out[f] = static_cast<int32_t>(value);
        }
    }
    return frames;
}

} // namespace

// Gains in steps of half a decibel: entry k is 10^((0.5k - 60) / 20), so entry 0 is -60 dB, entry
// 120 is 1.0 and entry 127 is +3.5 dB. findPeakLevel needs the values in ascending order and turns
// the index back into decibels with the same formula.
const float peakLevelTable[128] = {
    0.00100000005f, 0.0010592537f,  0.00112201844f, 0.00118850218f, 0.00125892542f, 0.00133352145f, 0.00141253753f,
    0.00149623561f, 0.00158489321f, 0.00167880405f, 0.00177827943f, 0.00188364903f, 0.00199526222f, 0.00211348897f,
    0.00223872112f, 0.00237137382f, 0.00251188641f, 0.00266072503f, 0.00281838304f, 0.00298538269f, 0.00316227763f,
    0.00334965438f, 0.00354813389f, 0.00375837414f, 0.00398107152f, 0.00421696482f, 0.00446683588f, 0.00473151263f,
    0.00501187239f, 0.00530884461f, 0.00562341325f, 0.00595662137f, 0.00630957354f, 0.00668343902f, 0.00707945786f,
    0.00749894232f, 0.0079432819f,  0.00841395184f, 0.00891250931f, 0.00944060832f, 0.00999999978f, 0.010592537f,
    0.0112201842f,  0.0118850218f,  0.0125892544f,  0.013335214f,   0.0141253751f,  0.0149623565f,  0.0158489328f,
    0.0167880394f,  0.0177827943f,  0.0188364908f,  0.0199526232f,  0.0211348906f,  0.0223872121f,  0.0237137377f,
    0.0251188651f,  0.0266072508f,  0.028183829f,   0.0298538264f,  0.0316227749f,  0.0334965438f,  0.0354813375f,
    0.0375837423f,  0.0398107171f,  0.0421696492f,  0.0446683578f,  0.0473151244f,  0.050118722f,   0.0530884452f,
    0.0562341325f,  0.0595662147f,  0.0630957335f,  0.0668343902f,  0.0707945749f,  0.0749894232f,  0.0794328228f,
    0.084139511f,   0.0891250968f,  0.0944060907f,  0.100000001f,   0.105925374f,   0.112201847f,   0.118850224f,
    0.125892535f,   0.133352146f,   0.141253754f,   0.149623573f,   0.158489317f,   0.167880401f,   0.177827939f,
    0.188364908f,   0.199526235f,   0.211348906f,   0.22387211f,    0.237137377f,   0.251188636f,   0.266072512f,
    0.281838298f,   0.298538268f,   0.316227764f,   0.334965438f,   0.354813397f,   0.375837415f,   0.398107171f,
    0.421696514f,   0.446683586f,   0.473151267f,   0.501187205f,   0.530884445f,   0.562341332f,   0.595662117f,
    0.630957365f,   0.668343902f,   0.707945764f,   0.749894202f,   0.794328213f,   0.84139514f,    0.891250908f,
    0.944060862f,   1.0f,           1.05925369f,    1.12201846f,    1.18850219f,    1.25892544f,    1.33352149f,
    1.41253757f,    1.49623561f};

// Splits a time into hours, minutes and seconds with the fraction kept: 3725.5 has 62 whole
// minutes, giving 1 h, 2 min and 5.5 s. Negative input gives zero in all three.
void splitSecondsToHms(double seconds, int& hours, int& minutes, float& remainingSeconds)
{
    // Beyond +-2^62 seconds the truncation to 64 bits is undefined; such inputs are treated as that bound.
    double bounded = seconds;
    // The negated comparison also catches NaN, which then takes the lower bound and ends as zero.
    if (!(bounded > -4.0e18))
        bounded = -4.0e18;
    if (bounded > 4.0e18)
        bounded = 4.0e18;
    const int64_t whole = static_cast<int64_t>(bounded);
    const int64_t totalMinutes = whole / 60;
    const int64_t h = totalMinutes / 60;
    const int64_t m = totalMinutes - 60 * h;
    // The subtraction is done in double before narrowing, so a long time does not lose its
    // fraction to float precision.
    const float s = static_cast<float>(bounded - 60.0 * static_cast<double>(totalMinutes));
    // Hours beyond the int range are held at INT32_MAX.
    hours = h > 0 ? (h > INT32_MAX ? INT32_MAX : static_cast<int>(h)) : 0;
    minutes = m > 0 ? static_cast<int>(m) : 0;
    remainingSeconds = s > 0.0f ? s : 0.0f;
}

// The factor 0.05 is 1/20, for amplitude decibels: 0 dB gives 1.0 and -6 dB about 0.501.
float decibelsToGain(float dB)
{
    return static_cast<float>(std::pow(10.0, static_cast<double>(dB) * 0.05));
}

// Returns the level in decibels, rounded up to the next table step and limited to -60 to +3.5. A
// peak of 0.5 stops at entry 108, which is -6 dB. No samples, or silence, give -60.
float findPeakLevel(const float* samples, uint64_t count)
{
    float peak = 0.0f;
    uint64_t i = 0;
    if (count >= 8) {
        // Each lane keeps its own maximum; the eight are merged into one after the loop.
        v4f m0 = {}, m1 = {};
        for (; i + 8 <= count; i += 8) {
            v4f a0 = load<v4f>(samples + i);
            v4f a1 = load<v4f>(samples + i + 4);
            a0 = a0 < 0.0f ? -a0 : a0;
            a1 = a1 < 0.0f ? -a1 : a1;
            // A comparison with NaN is false, so a NaN sample leaves the maximum as it was. The
            // tail loop behaves the same way.
            m0 = a0 > m0 ? a0 : m0;
            m1 = a1 > m1 ? a1 : m1;
        }
        m0 = m1 > m0 ? m1 : m0;
        for (int k = 0; k < 4; ++k)
            peak = m0[k] > peak ? m0[k] : peak;
    }
    for (; i < count; ++i) {
        float a = std::fabs(samples[i]);
        peak = a > peak ? a : peak;
    }
    int k = 0;
    // Stopping at 127 keeps the index inside the table for peaks above its last entry.
    while (k < 127 && peakLevelTable[k] < peak)
        ++k;
    return 0.5f * static_cast<float>(k) - 60.0f;
}

uint64_t unpackLittleEndianToInt32(const uint8_t* src, int32_t* const* dst, uint64_t frames, unsigned channels,
                                   int bitsPerSample, uint64_t dstOffset)
{
    return unpackToInt32<false>(src, dst, frames, channels, bitsPerSample, dstOffset);
}

uint64_t unpackBigEndianToInt32(const uint8_t* src, int32_t* const* dst, uint64_t frames, unsigned channels,
                                int bitsPerSample, uint64_t dstOffset)
{
    return unpackToInt32<true>(src, dst, frames, channels, bitsPerSample, dstOffset);
}

// Maps the 32-bit range to -1.0 up to 1.0. The lowest integer gives exactly -1.0, and the highest
// rounds to 1.0 because float cannot hold 31 significant bits.
uint64_t int32ToFloat(const int32_t* const* src, float* const* dst, uint64_t frames, unsigned channels,
                      uint64_t srcOffset, uint64_t dstOffset)
{
    // Scaling by a power of two after rounding to float equals rounding the exact double product.
    const float scale = static_cast<float>(int32Scale);
    for (unsigned ch = 0; ch < channels; ++ch) {
        if (dst[ch] == nullptr)
            continue;
        const int32_t* in = src[ch] + srcOffset;
        float* out = dst[ch] + dstOffset;
        uint64_t i = 0;
        for (; i + 8 <= frames; i += 8) {
            // Both halves are converted before either is stored, as in-place conversion requires.
            const v4f a = __builtin_convertvector(load<v4i>(in + i), v4f) * scale;
            const v4f b = __builtin_convertvector(load<v4i>(in + i + 4), v4f) * scale;
            store(out + i, a);
            store(out + i + 4, b);
        }
        for (; i < frames; ++i)
            out[i] = static_cast<float>(static_cast<double>(in[i]) * int32Scale);
    }
    return frames;
}

uint64_t copySamples(const int32_t* const* src, int32_t* const* dst, uint64_t frames, unsigned channels,
                     uint64_t srcOffset, uint64_t dstOffset)
{
    // memmove allows a range to be shifted within its own plane, with source and destination
    // overlapping.
    for (unsigned ch = 0; ch < channels; ++ch)
        if (dst[ch] != nullptr)
            std::memmove(dst[ch] + dstOffset, src[ch] + srcOffset, frames * sizeof(int32_t));
    return frames;
}

uint64_t copySamples(const float* const* src, float* const* dst, uint64_t frames, unsigned channels, uint64_t srcOffset,
                     uint64_t dstOffset)
{
    for (unsigned ch = 0; ch < channels; ++ch)
        if (dst[ch] != nullptr)
            std::memmove(dst[ch] + dstOffset, src[ch] + srcOffset, frames * sizeof(float));
    return frames;
}

uint64_t clearInt32Samples(int32_t* const* planes, uint64_t frames, unsigned channels, uint64_t offset)
{
    for (unsigned ch = 0; ch < channels; ++ch)
        if (planes[ch] != nullptr)
            std::memset(planes[ch] + offset, 0, frames * sizeof(int32_t));
    return frames;
}

uint64_t clearFloatSamples(float* const* planes, uint64_t frames, unsigned channels, uint64_t offset)
{
    // All-zero bytes are the float 0.0, so memset is enough.
    for (unsigned ch = 0; ch < channels; ++ch)
        if (planes[ch] != nullptr)
            std::memset(planes[ch] + offset, 0, frames * sizeof(float));
    return frames;
}

// Results are not limited, so a gain above 1 can leave the range -1 to 1; clampSamples can be
// applied afterwards. Source and destination may be the same plane.
uint64_t applyGain(const float* const* src, float* const* dst, uint64_t frames, unsigned channels, float gain)
{
    for (unsigned ch = 0; ch < channels; ++ch) {
        float* out = dst[ch];
        if (out == nullptr)
            continue;
        const float* in = src[ch];
        uint64_t i = 0;
        for (; i + 8 <= frames; i += 8) {
            const v4f a = load<v4f>(in + i) * gain;
            const v4f b = load<v4f>(in + i + 4) * gain;
            store(out + i, a);
            store(out + i + 4, b);
        }
        for (; i < frames; ++i)
            out[i] = in[i] * gain;
    }
    return frames;
}

uint64_t halveSamples(const float* const* src, float* const* dst, uint64_t frames, unsigned channels)
{
    return applyGain(src, dst, frames, channels, 0.5f);
}

// Expects low not to exceed high; otherwise the second comparison wins and ordinary samples all
// become high. NaN fails both comparisons and passes through unchanged.
uint64_t clampSamples(const float* const* src, float* const* dst, uint64_t frames, unsigned channels, float low,
                      float high)
{
    for (unsigned ch = 0; ch < channels; ++ch) {
        float* out = dst[ch];
        if (out == nullptr)
            continue;
        const float* in = src[ch];
        uint64_t i = 0;
        for (; i + 4 <= frames; i += 4) {
            v4f v = load<v4f>(in + i);
            v = v < low ? low : v;   // max(src, low)
            v = high < v ? high : v; // min(.., high)
            store(out + i, v);
        }
        for (; i < frames; ++i) {
            float v = in[i];
            v = v < low ? low : v;
            out[i] = high < v ? high : v;
        }
    }
    return frames;
}

// position is the index, within the fade, of this block's first frame, so a long fade can be
// applied block by block. Blocks wholly before the fade are silent, those starting after it are
// copied unchanged, and the rest get a rising ramp.
uint64_t applyFadeIn(const float* const* src, float* const* dst, uint64_t frames, unsigned channels,
                     uint64_t fadeLength, int64_t position, int curve)
{
    if (frames == 0)
        return 0;
    // A zero fadeLength stretches the fade over exactly this block.
    const uint64_t length = fadeLength != 0 ? fadeLength : frames;
    const int64_t L = length > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(length);
    const int64_t n = frames > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(frames);
    // The sum is formed only for a negative position, where adding the non-negative n cannot
    // overflow.
    if (position < 0 && position + n < 0) {
        silencePlanes(dst, frames, channels);
    } else if (position <= L) {
        const float step = static_cast<float>(1.0 / static_cast<double>(L));
        // With L = 4 and position 0 the linear gains are 0, 0.25, 0.5, 0.75; a block at position 2
        // starts at 0.5. Frames past the fade's end in the same block are held at 1 by the ramp's
        // clamp.
        const float start = static_cast<float>(static_cast<double>(step) * static_cast<double>(position));
        for (unsigned ch = 0; ch < channels; ++ch)
            if (dst[ch] != nullptr)
                applyRampToPlane(src[ch], dst[ch], frames, start, step, curve);
    } else {
        copyPlanes(src, dst, frames, channels);
    }
    return frames;
}

// Mirrors applyFadeIn with the outer cases swapped: blocks wholly before the fade are copied, and
// those starting after it are silent.
uint64_t applyFadeOut(const float* const* src, float* const* dst, uint64_t frames, unsigned channels,
                      uint64_t fadeLength, int64_t position, int curve)
{
    if (frames == 0)
        return 0;
    const uint64_t length = fadeLength != 0 ? fadeLength : frames;
    const int64_t L = length > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(length);
    const int64_t n = frames > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(frames);
    if (position < 0 && position + n < 0) {
        copyPlanes(src, dst, frames, channels);
    } else if (position <= L) {
        const float step = static_cast<float>(-1.0 / static_cast<double>(L));
        // The added 1.0 lowers the very first frame by one step, so the last frame of the fade
        // reaches zero. With L = 4 and position 0 the gains are 0.75, 0.5, 0.25, 0. From position
        // -2 the ramp starts at 1.25, which is clamped to 1.
        const float start = static_cast<float>(1.0 + static_cast<double>(step) * (static_cast<double>(position) + 1.0));
        for (unsigned ch = 0; ch < channels; ++ch)
            if (dst[ch] != nullptr)
                applyRampToPlane(src[ch], dst[ch], frames, start, step, curve);
    } else {
        silencePlanes(dst, frames, channels);
    }
    return frames;
}
