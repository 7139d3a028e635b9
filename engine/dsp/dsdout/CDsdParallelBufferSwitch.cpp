#include "engine/dsp/dsdout/CDsdParallelBufferSwitch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint64_t kMask = CDsdParallelBufferSwitch::kRingSize - 1;

// The switch search's window and its parts, in bits.
constexpr int kWindowBits = static_cast<int>(CDsdParallelBufferSwitch::kLookAhead * 8);
constexpr int kFadeBits = 3800;            // the fade and the deposit end here; the rest settles the error
constexpr int kFreeBits = kWindowBits - 8; // the last byte is the other stream's own
constexpr int kDepositEdge = 512;          // the deposit's raised-cosine edges
constexpr int kRingOnBits = 512;           // long enough for the weighting's response to die out
constexpr double kLostHold = 50.0;         // energy per bit of a beam that lost the target (about 0.5 when held)
constexpr float kUnused = 1e30f;           // the cost of a path not yet filled
// The ranking keys, four to a row compared at once, and each key's continuation index.
typedef int32_t KeyRow __attribute__((vector_size(16)));
constexpr KeyRow keyIndexRow(int r)
{
    return KeyRow{4 * r, 4 * r + 1, 4 * r + 2, 4 * r + 3};
}
// The error weighting's sections: a pole at 25 kHz and a zero at 250 kHz of a DSD64 stream (exp(-2 pi f / 2822400)),
// the same fractions of the rate at higher ones. Five of them weigh the band some 30000 times the bits' own noise
// above it, while a one-bit choice still follows them.
constexpr double kPole = 0.9458657514756662;
constexpr double kZero = 0.5731852491330696;

// The deposit's shape at bit t of the fade's span: 1 with raised-cosine edges.
double depositShape(int t)
{
    const double u = std::min({1.0, (t + 0.5) / kDepositEdge, (kFadeBits - t - 0.5) / kDepositEdge});
    return u >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos(M_PI * u);
}
} // namespace

CDsdParallelBufferSwitch::CDsdParallelBufferSwitch()
    : state(kIdle), countdown(0), writeIndex(0), readIndex(0), currentSource(0),
      storage(new uint8_t[2 * kRingSize]), rings{storage.get(), storage.get() + kRingSize},
      targetScratch(new float[kLookAhead * 8]), beamScratch(new BeamPaths[2]),
      traceScratch(new uint8_t[kLookAhead * 8 * kBeam]), windowScratch(new uint8_t[kLookAhead])
{
    reset();
}

CDsdParallelBufferSwitch::~CDsdParallelBufferSwitch() = default;

void CDsdParallelBufferSwitch::reset()
{
    std::memset(storage.get(), 0x96, 2 * kRingSize);
    writeIndex = 0;
    readIndex = kRingSize - kLookAhead;
    state = kIdle;
    countdown = 0;
}

void CDsdParallelBufferSwitch::select(int64_t source, int64_t bits)
{
    if (source < 0 || source > 1)
        return;
    if (bits < 8 || source == currentSource) {
        currentSource = source;
        countdown = 0;
        state = kIdle;
    } else {
        countdown = bits / 8;
        state = kCountdownFixed;
    }
}

void CDsdParallelBufferSwitch::selectAtBestPoint(int64_t source, int64_t bits, bool mayWait)
{
    if (source < 0 || source > 1)
        return;
    if (source == currentSource) {
        countdown = 0;
        state = kIdle;
        return;
    }
    countdown = bits / 8;
    state = kCountdownToSearch;
    mayWaitForPoint = mayWait;
    if (bits < 8) {
        countdown = findSwitchPoint();
        if (countdown < 0 && !lostHold())
            return;
        state = kCountdownToFound;
        if (countdown <= 0)
            toggle();
    }
}

bool CDsdParallelBufferSwitch::lostHold()
{
    if (mayWaitForPoint) {
        countdown = kRetryBytes; // still kCountdownToSearch
        return false;
    }
    countdown = 0;
    return true;
}

void CDsdParallelBufferSwitch::requestSwitch(int64_t source)
{
    if ((source == 0 || source == 1) && source != currentSource && state == kIdle) {
        countdown = 0;
        state = kSwitchRequested;
    }
}

int64_t CDsdParallelBufferSwitch::getFill() const
{
    return static_cast<int64_t>((writeIndex - readIndex) & kMask);
}

int64_t CDsdParallelBufferSwitch::getReadable() const
{
    return static_cast<int64_t>((writeIndex - readIndex - kLookAhead) & kMask);
}

int64_t CDsdParallelBufferSwitch::getWritableBytes() const
{
    const auto toEnd = static_cast<int64_t>(kRingSize - writeIndex);
    const auto free = static_cast<int64_t>((readIndex - writeIndex - 1) & kMask);
    return std::min(toEnd, free);
}

uint8_t* CDsdParallelBufferSwitch::getWritePointer(int64_t source)
{
    if (source < 0 || source > 1)
        return nullptr;
    return rings[source] + writeIndex;
}

void CDsdParallelBufferSwitch::advanceWrite(int64_t bytes)
{
    if (bytes <= 0)
        return;
    writeIndex = (writeIndex + static_cast<uint64_t>(std::min(bytes, getWritableBytes()))) & kMask;
}

void CDsdParallelBufferSwitch::toggle()
{
    currentSource ^= 1;
    state = kIdle;
    countdown = 0;
}

int64_t CDsdParallelBufferSwitch::read(uint8_t* output, int64_t bits)
{
    if (bits < 8)
        return 0;
    const int64_t wanted = bits / 8;
    int64_t done = 0;
    while (done < wanted) {
        const int64_t readable = getReadable();
        if (readable <= 0)
            break;
        int64_t chunk = std::min({wanted - done, readable, static_cast<int64_t>(kRingSize - readIndex)});
        const bool counting = state >= kCountdownFixed && countdown > 0;
        if (counting && chunk >= countdown)
            chunk = countdown;
        std::memcpy(output + done, rings[currentSource] + readIndex, static_cast<size_t>(chunk));
        readIndex = (readIndex + static_cast<uint64_t>(chunk)) & kMask;
        done += chunk;
        if (counting) {
            countdown -= chunk;
            if (countdown == 0) {
                if (state == kCountdownToSearch) {
                    countdown = findSwitchPoint();
                    if (countdown < 0 && !lostHold())
                        continue; // no path held: the output stays on the current stream and searches again later
                    state = kCountdownToFound;
                    if (countdown > 0)
                        continue;
                }
                toggle();
            }
        }
    }
    return done * 8;
}

int64_t CDsdParallelBufferSwitch::findSwitchPoint()
{
    // e(t) is the output's bit less the other stream's, as +/-1 samples (0 or +/-2); the change leaves no trace in the
    // audio band when e, which is the current stream's difference up to the window and 0 after it, holds no energy
    // there. Cutting that difference off at a byte boundary would leave its running sum's level (and the shaped
    // noise's slower parts) as a step. So the output follows a target instead: the current stream's difference faded
    // out smoothly over the window, plus a small smooth deposit that makes the target's sum the even whole number
    // nearest its own (the value e's sum can take). The bits, each the other stream's or its opposite, are chosen to
    // follow that target with the error shaped out of the band: a beam search (the best kBeam paths kept at every
    // bit) minimising the energy of the error through a weighting that is high in the band and low above it, plus
    // the energy that the error left at the window's end rings on with. The last byte is the other stream's, and
    // the output reads the other ring from the first byte after the last one that differs.
    const int64_t other = currentSource ^ 1;
    uint8_t* from = rings[currentSource];
    const uint8_t* to = rings[other];
    bool differ = false;
    for (int64_t i = 0; i < kLookAhead && !differ; ++i) {
        const uint64_t at = (readIndex + static_cast<uint64_t>(i)) & kMask;
        differ = from[at] != to[at];
    }
    if (!differ)
        return 0;
    auto bitAt = [&](const uint8_t* ring, int t) {
        const uint64_t at = (readIndex + static_cast<uint64_t>(t >> 3)) & kMask;
        return static_cast<int>((ring[at] >> (7 - (t & 7))) & 1u);
    };

    // The target: the fade 0.5 + 0.5 cos(pi (t + 0.5) / kFadeBits) of the difference, then the deposit, a plateau
    // with raised-cosine edges over the same span, scaled to bring the sum to the whole number.
    float* target = targetScratch.get();
    double sum = 0.0;
    double depositSum = 0.0;
    {
        const double stepCos = std::cos(M_PI / kFadeBits), stepSin = std::sin(M_PI / kFadeBits);
        double c = std::cos(0.5 * M_PI / kFadeBits), s = std::sin(0.5 * M_PI / kFadeBits);
        for (int t = 0; t < kFadeBits; ++t) {
            const double value = (0.5 + 0.5 * c) * 2.0 * (bitAt(from, t) - bitAt(to, t));
            target[t] = static_cast<float>(value);
            sum += static_cast<double>(target[t]);
            depositSum += depositShape(t);
            const double nc = c * stepCos - s * stepSin;
            s = s * stepCos + c * stepSin;
            c = nc;
        }
    }
    const double whole = 2.0 * std::round(sum / 2.0);
    const double scale = (whole - sum) / depositSum;
    for (int t = 0; t < kFadeBits; ++t)
        target[t] = static_cast<float>(static_cast<double>(target[t]) + scale * depositShape(t));
    for (int t = kFadeBits; t < kWindowBits; ++t)
        target[t] = 0.0f;

    // The beam. A path's error (chosen e less the target) goes through kSections first-order sections, each
    // y = x + z, z' = kPole y - kZero x; its cost is the sum of the squared outputs. A path's two continuations
    // differ by +/-2 in x: every section's output by the same, every state by (kPole - kZero) times it. The paths
    // sit four to a lane row (state k of every path in kRows rows), so that each step runs over all of them at once;
    // the places not yet filled at the start carry a cost no path reaches. Costs are kept relative to the cheapest
    // path (its cost moves to a running offset), so single precision holds them over the whole window.
    const Lane pole = Lane{} + static_cast<float>(kPole);
    const Lane zero = Lane{} + static_cast<float>(kZero);
    const float stateStep = static_cast<float>(kPole - kZero);
    BeamPaths* paths = beamScratch.get();
    BeamPaths* next = paths + 1;
    uint8_t* trace = traceScratch.get();
    for (int r = 0; r < kRows; ++r) {
        for (int k = 0; k < kSections; ++k)
            paths->z[k][r] = Lane{};
        paths->cost[r] = Lane{} + kUnused;
    }
    paths->cost[0][0] = 0.0f;
    double offset = 0.0;
    for (int t = 0; t < kWindowBits; ++t) {
        const float flip = bitAt(to, t) != 0 ? -2.0f : 2.0f;
        // Continuation i < kBeam keeps path i's bit, kBeam + i flips it.
        alignas(16) float z[kSections][2 * kBeam];
        alignas(16) float cost[2 * kBeam];
        Lane x[kRows];
        for (int r = 0; r < kRows; ++r)
            x[r] = Lane{} - target[t];
        for (int k = 0; k < kSections; ++k)
            for (int r = 0; r < kRows; ++r) {
                const Lane y = x[r] + paths->z[k][r];
                const Lane state = pole * y - zero * x[r];
                std::memcpy(&z[k][4 * r], &state, sizeof state);
                const Lane flipped = state + stateStep * flip;
                std::memcpy(&z[k][kBeam + 4 * r], &flipped, sizeof flipped);
                x[r] = y;
            }
        for (int r = 0; r < kRows; ++r) {
            const Lane y1 = x[r] + flip;
            const Lane kept = paths->cost[r] + x[r] * x[r];
            const Lane flipCost = paths->cost[r] + y1 * y1;
            std::memcpy(&cost[4 * r], &kept, sizeof kept);
            std::memcpy(&cost[kBeam + 4 * r], &flipCost, sizeof flipCost);
        }
        // The kBeam cheapest continuations (in the last byte, where the bit is the other stream's, the unflipped),
        // cheapest first. Each cost becomes a key that orders as the cost does: its bits (a cost is never negative,
        // so they order as integers) with the continuation's index in the lowest five, which also breaks ties. A
        // continuation's rank is the number of keys below its own; every key is compared with every other side by
        // side (no branch to mispredict), and the first kBeam ranks name the kept paths in order.
        int chosen[kBeam];
        float cheapest = 0.0f;
        if (t < kFreeBits) {
            KeyRow key[2 * kRows];
            std::memcpy(key, cost, sizeof key);
            KeyRow rank[2 * kRows] = {};
            for (int r = 0; r < 2 * kRows; ++r)
                key[r] = (key[r] & ~31) | keyIndexRow(r);
            for (int q = 0; q < 2 * kBeam; ++q) {
                const int32_t below = key[q / 4][q % 4];
#pragma GCC unroll 8
                for (int r = 0; r < 2 * kRows; ++r)
                    rank[r] -= key[r] > below; // a true comparison is -1 in every lane
            }
            // The continuation of rank j, read from the ranks by comparison rather than stored at place j and read
            // back (a store at a computed place followed by loads from it stalls the step).
            for (int j = 0; j < kBeam; ++j) {
                KeyRow sum = {};
                for (int r = 0; r < 2 * kRows; ++r)
                    sum += (rank[r] == j) & keyIndexRow(r);
                chosen[j] = sum[0] + sum[1] + sum[2] + sum[3];
            }
            cheapest = cost[chosen[0]];
        } else {
            for (int j = 0; j < kBeam; ++j)
                chosen[j] = j;
        }
        offset += static_cast<double>(cheapest);
        alignas(16) float nextZ[kSections][kBeam];
        alignas(16) float nextCost[kBeam];
        for (int k = 0; k < kSections; ++k)
            for (int j = 0; j < kBeam; ++j)
                nextZ[k][j] = z[k][chosen[j]];
        for (int j = 0; j < kBeam; ++j) {
            nextCost[j] = cost[chosen[j]] - cheapest;
            trace[t * kBeam + j] = static_cast<uint8_t>(chosen[j] < kBeam ? chosen[j] : (chosen[j] - kBeam) | 0x80);
        }
        std::memcpy(next->z, nextZ, sizeof nextZ);
        std::memcpy(next->cost, nextCost, sizeof nextCost);
        std::swap(paths, next);
    }

    // The end: the path whose error, with the energy it rings on with after the window, is least.
    int best = 0;
    double bestCost = 0.0;
    for (int p = 0; p < kBeam; ++p) {
        double z[kSections];
        for (int k = 0; k < kSections; ++k)
            z[k] = static_cast<double>(paths->z[k][p / 4][p % 4]);
        double total = offset + static_cast<double>(paths->cost[p / 4][p % 4]);
        for (int t = 0; t < kRingOnBits; ++t) {
            double x = 0.0;
            for (int k = 0; k < kSections; ++k) {
                const double y = x + z[k];
                z[k] = kPole * y - kZero * x;
                x = y;
            }
            total += x * x;
        }
        if (p == 0 || total < bestCost) {
            best = p;
            bestCost = total;
        }
    }
    // A beam that lost hold of the target (its error's energy runs to thousands of times the bits' own noise) would
    // play a burst, and changing over at once would leave the difference's level as a step (some 0.009 of full scale
    // at DSD128). Neither is done: nothing is rewritten, and the caller searches a later window.
    if (!(bestCost < kLostHold * kWindowBits))
        return -1;

    // Trace the path back, then write its bytes before the last one that differs from the other ring into the
    // current ring.
    uint8_t* chosen = windowScratch.get();
    std::memset(chosen, 0, static_cast<size_t>(kLookAhead));
    for (int t = kWindowBits - 1; t >= 0; --t) {
        const uint8_t step = trace[t * kBeam + best];
        chosen[t >> 3] = static_cast<uint8_t>(chosen[t >> 3] | ((bitAt(to, t) ^ (step >> 7)) << (7 - (t & 7))));
        best = step & 0x7f;
    }
    int64_t switchAt = kLookAhead;
    while (switchAt > 0 && chosen[switchAt - 1] == to[(readIndex + static_cast<uint64_t>(switchAt - 1)) & kMask])
        --switchAt;
    for (int64_t i = 0; i < switchAt; ++i)
        from[(readIndex + static_cast<uint64_t>(i)) & kMask] = chosen[i];
    return switchAt;
}
