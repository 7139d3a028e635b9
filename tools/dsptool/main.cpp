// dsptool: runs one audio file through one of the engine's converters, writes the result and prints the time
// spent per second of audio. Reads through the engine's own readers (WAV, AIFF, FLAC, DSF, DSDIFF, WSD...).
//
//   dsptool MODE [options] INPUT OUTPUT
//
// Modes:
//   hq       "High Quality" real-time converter (PCM or DSD input, read as floats at the DSD rate) -> float WAV
//   light    "Light Load" real-time converter -> float WAV
//   fixed    one fixed-ratio converter class, chosen with --converter NAME (see `dsptool list`) -> float WAV
//   pcm2dsd  PCM raised to the DSD rate by our stages, then the delta-sigma modulator -> DSF
//   dsdrate  DSD -> float at a DSD rate (direct, decimating or interpolating converter), modulator -> DSF;
//            at the same rate the direct converter only expands bits, so the modulator sees full-scale +-1.0
//   list     prints the fixed-ratio converter names
//
// Options:
//   --rate HZ        output rate (hq, light: required; pcm2dsd: DSD rate, default 2822400; dsdrate: default the
//                    input rate)
//   --converter NAME fixed-ratio class (fixed mode)
//   --row N          design row of a fixed-ratio class, 0 (120 dB, the default) or 1 (144 dB)
//   --light          dsdrate: the light-quality DSD filter (default: high quality)
//   --upsampler KIND pcm2dsd: "fir-linear" (default; x4 polyphase FIR, then straight-line interpolation) or
//                    "fir" (one polyphase FIR stage for the whole factor)
//   --block N        input frames per process call (default 4096 for PCM, 65536 for DSD)
//   --repeat N       run the conversion N times and report the fastest pass (default 1)
//   --no-write       measure only
#include "engine/dsp/realtime/ScopedNoDenormals.h"
#include "tools/dsptool/AudioFileWriters.h"

#include "engine/dsp/converters/CConverter11_2MHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter11_2MHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter176_4kHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter176_4kHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter192kHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_176_4kHz.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_176_4kHz_FastRolloff.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_176_4kHz_SlowRolloff.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_192kHz.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_192kHz_FastRolloff.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_192kHz_SlowRolloff.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_88_2kHz.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_96kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_176_4kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_192kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_88_2kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_96kHz.h"
#include "engine/dsp/converters/CConverter48kHz_To_176_4kHz.h"
#include "engine/dsp/converters/CConverter48kHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter48kHz_To_88_2kHz.h"
#include "engine/dsp/converters/CConverter5_6MHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter5_6MHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter88_2kHz_To_44_1kHz.h"
#include "engine/dsp/converters/CConverter88_2kHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter96kHz_To_44_1kHz.h"
#include "engine/dsp/dsd/CFsConverterDsdDecimation.h"
#include "engine/dsp/dsd/CFsConverterDsdDirect.h"
#include "engine/dsp/dsd/CFsConverterDsdInterpolation.h"
#include "engine/dsp/dsdout/CDeltaSigmaModulatorMultiCh.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutput.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputHQ.h"
#include "engine/dsp/stages/CLinearInterpolation.h"
#include "engine/dsp/stages/COversamplingFilter.h"
#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "engine/foundation/input/CDsdFileReadBase.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

namespace
{

// Times are CPU time of the process (the tool runs on one thread), which a busy machine disturbs far less than
// wall-clock time.
struct Clock {
    using time_point = double;
    // Adds the whole seconds and the nanoseconds into one double, so 2 s and 500000000 ns give
    // 2.5. The starting point means nothing here; the code uses differences between two readings,
    // through secondsSince().
    static double now()
    {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
    }
};

double secondsSince(double t0)
{
    return Clock::now() - t0;
}

// The parsed command line, handed unchanged to the run functions. A zero rate or block stands for
// "not given", and the run function of the mode then fills in its own default or refuses.
struct Options {
    std::string mode;
    std::string input;
    std::string output;
    uint64_t rate = 0;
    std::string converter;
    int32_t row = 0;
    bool lightDsd = false;
    std::string upsampler = "fir-linear";
    int64_t block = 0;
    int repeat = 1;
    bool write = true;
};

// ---- Fixed-ratio converter classes by name ----

struct FixedEntry {
    // Points at the string literal made by the macro below, so it stays valid for the whole run
    // and can be compared with --converter.
    const char* name;
    // Takes the channel count and the design row and returns a new object that the caller owns;
    // runPcmOutput() puts it into a unique_ptr at once.
    std::function<CConverterPcmOutputDspBase*(uint32_t, int32_t)> make;
};

// Builds one table entry from a class name. The # operator turns the name into text, so what
// --converter accepts and `list` prints is exactly the class name. A new class needs its header
// above and one line in the table below.
#define DSPTOOL_FIXED(cls)                                                                                             \
    {                                                                                                                  \
#cls, [](uint32_t ch, int32_t row) -> CConverterPcmOutputDspBase* { return new cls(ch, row); }                 \
    }

// The table is built on the first call and then shared by reference. Its order is the order in
// which `list` prints, and runPcmOutput() searches it by exact, case-sensitive name.
const std::vector<FixedEntry>& fixedConverters()
{
    static const std::vector<FixedEntry> table = {
        DSPTOOL_FIXED(CConverter2_8MHz_To_44_1kHz),
        DSPTOOL_FIXED(CConverter2_8MHz_To_48kHz),
        DSPTOOL_FIXED(CConverter2_8MHz_To_88_2kHz),
        DSPTOOL_FIXED(CConverter2_8MHz_To_96kHz),
        DSPTOOL_FIXED(CConverter2_8MHz_To_176_4kHz),
        DSPTOOL_FIXED(CConverter2_8MHz_To_176_4kHz_FastRolloff),
        DSPTOOL_FIXED(CConverter2_8MHz_To_176_4kHz_SlowRolloff),
        DSPTOOL_FIXED(CConverter2_8MHz_To_192kHz),
        DSPTOOL_FIXED(CConverter2_8MHz_To_192kHz_FastRolloff),
        DSPTOOL_FIXED(CConverter2_8MHz_To_192kHz_SlowRolloff),
        DSPTOOL_FIXED(CConverter5_6MHz_To_44_1kHz),
        DSPTOOL_FIXED(CConverter5_6MHz_To_48kHz),
        DSPTOOL_FIXED(CConverter11_2MHz_To_44_1kHz),
        DSPTOOL_FIXED(CConverter11_2MHz_To_48kHz),
        DSPTOOL_FIXED(CConverter44_1kHz_To_48kHz),
        DSPTOOL_FIXED(CConverter44_1kHz_To_88_2kHz),
        DSPTOOL_FIXED(CConverter44_1kHz_To_96kHz),
        DSPTOOL_FIXED(CConverter44_1kHz_To_176_4kHz),
        DSPTOOL_FIXED(CConverter44_1kHz_To_192kHz),
        DSPTOOL_FIXED(CConverter48kHz_To_44_1kHz),
        DSPTOOL_FIXED(CConverter48kHz_To_88_2kHz),
        DSPTOOL_FIXED(CConverter48kHz_To_176_4kHz),
        DSPTOOL_FIXED(CConverter88_2kHz_To_44_1kHz),
        DSPTOOL_FIXED(CConverter88_2kHz_To_48kHz),
        DSPTOOL_FIXED(CConverter96kHz_To_44_1kHz),
        DSPTOOL_FIXED(CConverter176_4kHz_To_44_1kHz),
        DSPTOOL_FIXED(CConverter176_4kHz_To_48kHz),
        DSPTOOL_FIXED(CConverter192kHz_To_44_1kHz),
    };
    return table;
}

#undef DSPTOOL_FIXED

// ---- A PCM-output converter behind one interface ----

class PcmPath
{
public:
    // runPcmOutput() holds either implementation through a unique_ptr to this base, so the
    // destructor must be virtual for the wrapped converter to be released.
    virtual ~PcmPath() = default;
    // Called before each pass, so that a repeated conversion starts from the same state as the
    // first one and the passes can be compared.
    virtual void reset() = 0;
    /// The input planes may be overwritten.
    virtual int64_t process(float* const* in, float* const* out, int32_t frames) = 0;
    // Given in seconds because the two converter families report their delay in different units;
    // each wrapper brings its own to this one.
    virtual double latencySeconds() const = 0;
    virtual std::string describe() const = 0;
};

// Forwards to a real-time converter that has already been given its rates; the wrapper takes
// ownership of it and does not call setRates() itself.
class RealTimePath : public PcmPath
{
public:
    RealTimePath(std::unique_ptr<CRealTimeFsConverterPcmOutputBase> c, std::string name)
        : conv(std::move(c)), label(std::move(name))
    {
    }
    void reset() override { conv->reset(); }
    int64_t process(float* const* in, float* const* out, int32_t frames) override
    {
        return conv->process(in, out, frames);
    }
    double latencySeconds() const override { return conv->getLatencySeconds(); }
    std::string describe() const override { return label; }
    CRealTimeFsConverterPcmOutputBase& get() { return *conv; }

private:
    std::unique_ptr<CRealTimeFsConverterPcmOutputBase> conv;
    std::string label;
};

// Wraps a fixed-ratio class. Such a class is built without any rate, so the wrapper keeps the
// input rate beside it to turn the delay into seconds.
class FixedPath : public PcmPath
{
public:
    FixedPath(std::unique_ptr<CConverterPcmOutputDspBase> c, std::string name, uint64_t inRate)
        : conv(std::move(c)), label(std::move(name)), inputRate(inRate)
    {
    }
    void reset() override { conv->reset(); }
    int64_t process(float* const* in, float* const* out, int32_t frames) override
    {
        return conv->process(in, out, frames);
    }
    double latencySeconds() const override
    {
        // The delay is counted in input frames, hence the division by the input rate: 441 frames
        // at 44100 Hz are 0.01 s. openInput() has already refused a rate of zero.
        return static_cast<double>(conv->getLatency()) / static_cast<double>(inputRate);
    }
    std::string describe() const override { return label; }

private:
    std::unique_ptr<CConverterPcmOutputDspBase> conv;
    std::string label;
    uint64_t inputRate;
};

// ---- Helpers ----

[[noreturn]] void fail(const std::string& message)
{
    // Errors go to stderr and leave stdout to the results. std::exit does not unwind the stack, so
    // local objects of the callers, such as the reader and the converters, are not destroyed.
    // Because the function is declared noreturn, callers may go on as if the checked condition
    // held.
    std::fprintf(stderr, "dsptool: %s\n", message.c_str());
    std::exit(1);
}

void usage()
{
    std::fprintf(
        stderr,
        "usage: dsptool {hq|light|fixed|pcm2dsd|dsdrate} [--rate HZ] [--converter NAME] [--row N] "
        "[--light]\n               [--upsampler fir-linear|fir] [--block N] [--repeat N] [--no-write] INPUT OUTPUT\n"
        "       dsptool list\n");
    // Status 2 marks a wrong command line shape, while fail() ends with 1. The help options also
    // end here, so they return 2 as well.
    std::exit(2);
}

// Accepts a whole decimal number from zero up; the text after `what` in the message names the
// option that was wrong.
int64_t parseInt(const std::string& text, const char* what)
{
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // strtoll stops at the first character it cannot use, so "12x" leaves end at the 'x' and is
    // refused. Empty text needs its own test, since there end already points at the terminator.
    if (text.empty() || *end != '\0' || v < 0)
        fail(std::string("bad ") + what + ": " + text);
    return v;
}

// Options and positional arguments may come in any order: options are taken out as they are met,
// and what remains is read as MODE INPUT OUTPUT. The range checks follow after the loop, so the
// run functions can rely on them.
Options parseArgs(int argc, char** argv)
{
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures i by reference and steps it past the value, so the loop does not see that value
        // again as an argument of its own. The next argument is taken whatever it looks like, even
        // if it starts with a dash.
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc)
                fail(std::string("missing value for ") + what);
            return argv[++i];
        };
        if (a == "--rate")
            o.rate = static_cast<uint64_t>(parseInt(value("--rate"), "rate"));
        else if (a == "--converter")
            o.converter = value("--converter");
        else if (a == "--row")
            o.row = static_cast<int32_t>(parseInt(value("--row"), "row"));
        else if (a == "--light")
            o.lightDsd = true;
        else if (a == "--upsampler")
            o.upsampler = value("--upsampler");
        else if (a == "--block")
            o.block = parseInt(value("--block"), "block");
        else if (a == "--repeat")
            o.repeat = static_cast<int>(std::max<int64_t>(1, parseInt(value("--repeat"), "repeat")));
        else if (a == "--no-write")
            o.write = false;
        else if (a == "-h" || a == "--help")
            usage();
        else if (a.size() > 1 && a[0] == '-')
            fail("unknown option " + a);
        else
            positional.push_back(a);
    }
    if (positional.empty())
        usage();
    o.mode = positional[0];
    // Listing needs no files, so it returns before the count of positional arguments is checked;
    // input and output stay empty.
    if (o.mode == "list")
        return o;
    if (positional.size() != 3)
        usage();
    o.input = positional[1];
    o.output = positional[2];
    if (o.row != 0 && o.row != 1)
        fail("row must be 0 or 1");
    if (o.upsampler != "fir-linear" && o.upsampler != "fir")
        fail("upsampler must be fir-linear or fir");
    // Zero passes as "not given". The upper limit is the highest rate isDsdRate() knows, and it
    // keeps the later casts of the rate to 32 bits exact.
    if (o.rate != 0 && (o.rate < 1000 || o.rate > 11289600))
        fail("rate must be 1000 ... 11289600 Hz");
    // The lower limit of 8 matters to runDsdRate(), which rounds the block down to a multiple of 8
    // and would otherwise get an empty block. The upper limit keeps the frame counts passed as
    // int32_t in range.
    if (o.block != 0 && (o.block < 8 || o.block > (1 << 20)))
        fail("block must be 8 ... 1048576");
    return o;
}

std::wstring widen(const std::string& s)
{
    // The locale's multibyte decoding; a path that does not decode is taken byte by byte.
    std::wstring w;
    // With a null target the first call just counts the wide characters, without the terminator,
    // and returns (size_t)-1 for a sequence that is invalid in the locale.
    std::mbstate_t state{};
    const char* src = s.c_str();
    const size_t n = std::mbsrtowcs(nullptr, &src, 0, &state);
    if (n == static_cast<size_t>(-1))
        return std::wstring(s.begin(), s.end());
    w.resize(n);
    // Source pointer and conversion state go back to the start, so the second call decodes the
    // same text again, this time into w. Its limit of n leaves no room for a terminator, which
    // std::wstring supplies itself.
    src = s.c_str();
    state = {};
    std::mbsrtowcs(w.data(), &src, n, &state);
    return w;
}

// One float buffer per channel plus the array of plane pointers that the readers and converters
// take. The pointers refer to the buffers in data, so those must not be resized after
// construction, and a copy of the object would still point into the original. Pass it by
// reference.
struct Planes {
    std::vector<std::vector<float>> data;
    std::vector<float*> ptrs;
    Planes(size_t channels, size_t length) : data(channels, std::vector<float>(length)), ptrs(channels)
    {
        for (size_t c = 0; c < channels; ++c)
            ptrs[c] = data[c].data();
    }
};

struct Timing {
    double convert = 0.0; // seconds spent in the converter (best pass)
    double stage2 = 0.0;  // pcm2dsd and dsdrate: seconds in the modulator (same pass)
    double read = 0.0;    // seconds spent reading (same pass)
    double total = 0.0;   // wall time of the pass
};

// stage1 and stage2 serve both as the printed names and as the key prefixes of the RESULT line,
// for example convert_s or modulate_s, so renaming a stage changes what scripts read. A null
// stage2 leaves the second stage out of both.
void report(const Options& o, const Timing& t, double audioSeconds, const char* stage1, const char* stage2)
{
    auto line = [&](const char* what, double seconds) {
        // Both ratios fall back to 0 when their divisor is zero, as for an empty input. For 100 s
        // of audio converted in 0.5 s the line shows 5.000 ms per second and 200.0 x real time.
        const double msPerSecond = audioSeconds > 0 ? 1000.0 * seconds / audioSeconds : 0.0;
        const double realtime = seconds > 0 ? audioSeconds / seconds : 0.0;
        std::printf("%-10s %10.3f ms per second of audio  (%9.1f x real time)\n", what, msPerSecond, realtime);
    };
    std::printf("audio: %.3f s, best of %d pass(es), CPU time\n", audioSeconds, o.repeat);
    line(stage1, t.convert);
    if (stage2)
        line(stage2, t.stage2);
    line("read", t.read);
    line("total", t.total);
    // One machine-readable line for scripts.
    std::printf("RESULT audio_s=%.6f %s_s=%.6f", audioSeconds, stage1, t.convert);
    if (stage2)
        std::printf(" %s_s=%.6f", stage2, t.stage2);
    std::printf(" read_s=%.6f total_s=%.6f\n", t.read, t.total);
}

// Opens the file and enforces what all run functions build on: one or two channels and a rate
// above zero, which they later divide by. Ownership of the reader goes to the caller, and on
// failure the program ends here.
std::unique_ptr<CAudioFileReadBase> openInput(const std::string& path)
{
    std::unique_ptr<CAudioFileReadBase> reader(createAudioFileRead(widen(path)));
    if (!reader)
        fail("cannot open " + path + " (unknown or unsupported file)");
    const uint32_t channels = reader->getChannelCount();
    if (channels < 1 || channels > 2 || reader->getSampleRate() == 0)
        fail("unsupported channel count or rate in " + path);
    return reader;
}

// ---- PCM output: hq, light, fixed ----

int runPcmOutput(const Options& o)
{
    auto reader = openInput(o.input);
    // The reader's type tells DSD from PCM. Here it just sets the default block size, as both
    // kinds are read as floats through readFloat().
    const bool dsd = dynamic_cast<CDsdFileReadBase*>(reader.get()) != nullptr;
    const uint32_t channels = reader->getChannelCount();
    const uint64_t inRate = reader->getSampleRate();
    const int64_t total = reader->getFrameCount();
    uint64_t outRate = o.rate;

    std::unique_ptr<PcmPath> path;
    if (o.mode == "hq" || o.mode == "light") {
        if (outRate == 0)
            fail("--rate is required");
        std::unique_ptr<CRealTimeFsConverterPcmOutputBase> rt;
        if (o.mode == "hq")
            rt = std::make_unique<CRealTimeFsConverterPcmOutputHQ>(channels);
        else
            rt = std::make_unique<CRealTimeFsConverterPcmOutput>(channels);
        rt->setRates(inRate, outRate);
        std::string label = o.mode == "hq" ? "High Quality" : "Light Load";
        // Asked after setRates(), because the answer depends on the rate pair. For the light
        // converter the cast gives null and the label stays as it is.
        if (auto* hq = dynamic_cast<CRealTimeFsConverterPcmOutputHQ*>(rt.get()); hq && hq->isUsingFallback())
            label += " (pair outside the table: Light Load path)";
        path = std::make_unique<RealTimePath>(std::move(rt), label);
    } else {
        const auto& table = fixedConverters();
        auto it = std::find_if(table.begin(), table.end(), [&](const FixedEntry& e) { return o.converter == e.name; });
        if (it == table.end())
            fail("unknown converter '" + o.converter + "' (see dsptool list)");
        std::unique_ptr<CConverterPcmOutputDspBase> conv(it->make(channels, o.row));
        const uint64_t up = static_cast<uint64_t>(conv->getUpFactor());
        // The factors come from the object itself, not from its name. If a class reports 160 up
        // and 147 down, 44100 Hz gives 44100 * 160 / 147 = 48000 Hz, while 48000 Hz leaves a
        // remainder and is refused. It is the ratio that counts, so 88200 Hz would pass too and
        // give 96000 Hz.
        const uint64_t down = static_cast<uint64_t>(conv->getDownFactor());
        if (down == 0 || (inRate * up) % down != 0)
            fail("input rate does not suit " + o.converter);
        outRate = inRate * up / down;
        // The output rate follows from the input, so --rate is optional in this mode and acts as a
        // check on the expected result.
        if (o.rate != 0 && o.rate != outRate)
            fail("this converter gives " + std::to_string(outRate) + " Hz from the input rate");
        path = std::make_unique<FixedPath>(std::move(conv), it->name, inRate);
    }

    const int64_t block = o.block ? o.block : (dsd ? 65536 : 4096);
    // Room for block x ratio, rounded up, plus slack for the arbitrary-ratio stage.
    const size_t outRoom =
        static_cast<size_t>(block * static_cast<int64_t>(outRate) / static_cast<int64_t>(inRate) + 64 + block / 64);
    // The planes are allocated once and reused for every block. With 4096 frames from 44100 to
    // 192000 Hz the output room is 17832 + 64 + 64 = 17960 frames; with 65536 DSD samples from
    // 2822400 to 44100 Hz it is 1024 + 64 + 1024 = 2112.
    Planes in(channels, static_cast<size_t>(block));
    Planes out(channels, outRoom);
    std::vector<std::vector<float>> result(channels);

    std::printf("%s: %s, %u ch, %llu Hz -> %llu Hz, latency %.6f s\n", o.mode.c_str(), path->describe().c_str(),
                channels, static_cast<unsigned long long>(inRate), static_cast<unsigned long long>(outRate),
                path->latencySeconds());

    Timing best;
    best.total = std::numeric_limits<double>::max();
    for (int pass = 0; pass < o.repeat; ++pass) {
        // Output is collected in the last pass alone, so earlier passes need no memory for it. The
        // reported times come from the fastest pass, which may be a different one.
        const bool keep = o.write && pass == o.repeat - 1;
        // The space is reserved before the pass clock starts, so that growing the vectors does not
        // disturb the measurement. Ten seconds from 44100 to 48000 Hz need 441000 * 48000 / 44100
        // = 480000 frames, plus one block's room.
        if (keep)
            for (auto& r : result) {
                r.clear();
                r.reserve(static_cast<size_t>(static_cast<double>(total) * static_cast<double>(outRate) /
                                              static_cast<double>(inRate)) +
                          outRoom);
            }
        // Rewinding and clearing the converter makes each pass convert the same samples from the
        // same state. Both happen before passStart and are left out of the total.
        reader->seek(0);
        path->reset();
        Timing t;
        const auto passStart = Clock::now();
        int64_t done = 0;
        while (done < total) {
            // The last block is cut to what is left: 10000 frames in blocks of 4096 are read as
            // 4096, 4096 and 1808.
            const int64_t want = std::min(block, total - done);
            auto t0 = Clock::now();
            const int64_t got = reader->readFloat(in.ptrs.data(), want, 0);
            t.read += secondsSince(t0);
            // Ends the pass when the reader delivers less than the announced frame count. A short
            // but non-empty read is fine, since done advances by what really arrived.
            if (got <= 0)
                break;
            t0 = Clock::now();
            const int64_t produced = path->process(in.ptrs.data(), out.ptrs.data(), static_cast<int32_t>(got));
            t.convert += secondsSince(t0);
            // Checked before the samples are copied out, as the copy trusts this count as a range
            // in the output planes. Zero is accepted and simply appends nothing.
            if (produced < 0 || static_cast<size_t>(produced) > outRoom)
                fail("converter returned an unexpected count");
            if (keep)
                for (uint32_t c = 0; c < channels; ++c)
                    result[c].insert(result[c].end(), out.data[c].begin(), out.data[c].begin() + produced);
            done += got;
        }
        t.total = secondsSince(passStart);
        // The first pass is taken unconditionally, because best.convert starts at 0.0 and no
        // measured time would be smaller. The whole Timing is copied, so the read and total
        // figures belong to the same pass as the conversion time.
        if (t.convert < best.convert || pass == 0)
            best = t;
    }
    report(o, best, static_cast<double>(total) / static_cast<double>(inRate), "convert", nullptr);

    if (o.write) {
        std::string error;
        if (!dsptool::writeFloatWav(o.output, static_cast<uint32_t>(outRate), result, error))
            fail(error);
        std::printf("wrote %s: %zu frames at %llu Hz\n", o.output.c_str(), result.empty() ? 0 : result[0].size(),
                    static_cast<unsigned long long>(outRate));
    }
    return 0;
}

// ---- DSD output: pcm2dsd, dsdrate ----

bool isDsdRate(uint64_t rate)
{
    // These are 64, 128 and 256 times 44100 Hz. Both DSD-output modes check their output rate here
    // before anything is converted.
    return rate == 2822400 || rate == 5644800 || rate == 11289600;
}

/// Accumulates floats at the DSD rate and modulates whole bytes; keeps the tail of fewer than 8 samples.
class ModulatorSink
{
public:
    // Room is the largest number of samples per channel that one push() may bring. Pending gets
    // twice that, which holds a full push behind the few samples left over, and scratch holds one
    // bit for each of those samples.
    ModulatorSink(uint32_t ch, size_t room) : channels(ch), modulator(static_cast<int16_t>(ch)), pending(ch, room * 2)
    {
        bytes.resize(ch);
        outPlanes.resize(ch);
        scratch.assign(ch, std::vector<uint8_t>(room * 2 / 8 + 8));
        // The pointers are taken after scratch has its final size; resizing its vectors later
        // would leave them dangling.
        for (uint32_t c = 0; c < ch; ++c)
            outPlanes[c] = scratch[c].data();
    }

    void reset()
    {
        // Clears the modulator, the leftover samples, the count and the collected bytes together.
        // Without resetting the count, sampleCount() would add up all passes while the bytes come
        // from the last one.
        modulator.resetAll();
        fill = 0;
        samples = 0;
        for (auto& b : bytes)
            b.clear();
    }

    /// Appends n samples of every channel from planes, modulates the whole bytes; returns the seconds spent in
    /// the modulator.
    double push(float* const* planes, size_t n, bool keep)
    {
        double spent = 0.0;
        size_t used = 0;
        // This short cut is allowed only with nothing pending, as older samples must reach the
        // modulator first. With n = 20 it modulates 16 samples directly and leaves 4 to be stored
        // below.
        if (fill == 0 && n >= 8) {
            // Nothing pending: modulate the whole bytes straight from the caller's planes.
            std::vector<const float*> in(planes, planes + channels);
            used = n / 8 * 8;
            spent += modulate(in.data(), static_cast<int>(used), keep);
        }
        for (uint32_t c = 0; c < channels; ++c)
            std::copy(planes[c] + used, planes[c] + n, pending.data[c].begin() + static_cast<std::ptrdiff_t>(fill));
        // With 4 samples pending, a further push of 20 takes no short cut: all 20 are appended,
        // fill becomes 24 and three whole bytes are modulated. If less than a whole byte is there,
        // the samples simply wait for the next push.
        fill += n - used;
        const int count = static_cast<int>(fill / 8 * 8);
        if (count == 0)
            return spent;
        std::vector<const float*> in(pending.ptrs.begin(), pending.ptrs.end());
        spent += modulate(in.data(), count, keep);
        // Moves the remaining samples, at most 7, to the front for the next push. The target lies
        // before the source, so std::copy may work within the same buffer.
        for (uint32_t c = 0; c < channels; ++c)
            std::copy(pending.data[c].begin() + count, pending.data[c].begin() + static_cast<std::ptrdiff_t>(fill),
                      pending.data[c].begin());
        fill -= static_cast<size_t>(count);
        return spent;
    }

    const std::vector<std::vector<uint8_t>>& output() const { return bytes; }
    // Counts modulated samples, so it is a multiple of 8 and leaves out what is still pending. It
    // grows in passes that keep no bytes too, and matches output() after a pass with keep set.
    uint64_t sampleCount() const { return samples; }

private:
    double modulate(const float* const* in, int count, bool keep)
    {
        // The clock covers the modulator call alone; collecting the bytes below is not part of the
        // returned time, though it counts in the pass total.
        const auto t0 = Clock::now();
        const int produced = modulator.process(in, outPlanes.data(), count);
        const double spent = secondsSince(t0);
        // The modulator has to take every sample it is given, since push() then drops them and the
        // byte copy below assumes count / 8 new bytes per channel.
        if (produced != count)
            fail("modulator returned an unexpected count");
        if (keep)
            for (uint32_t c = 0; c < channels; ++c)
                bytes[c].insert(bytes[c].end(), scratch[c].begin(), scratch[c].begin() + count / 8);
        samples += static_cast<uint64_t>(count);
        return spent;
    }

    uint32_t channels;
    CDeltaSigmaModulatorMultiCh modulator;
    Planes pending;
    size_t fill = 0;
    uint64_t samples = 0;
    std::vector<std::vector<uint8_t>> scratch;
    std::vector<uint8_t*> outPlanes;
    std::vector<std::vector<uint8_t>> bytes;
};

// Must run after the last pass and before the sink is reset, because it writes the bytes and the
// sample count the sink holds at that moment.
void writeDsdResult(const Options& o, uint64_t dsdRate, const ModulatorSink& sink)
{
    if (!o.write)
        return;
    std::string error;
    if (!dsptool::writeDsf(o.output, static_cast<uint32_t>(dsdRate), sink.output(), sink.sampleCount(), error))
        fail(error);
    std::printf("wrote %s: %llu samples at %llu Hz\n", o.output.c_str(),
                static_cast<unsigned long long>(sink.sampleCount()), static_cast<unsigned long long>(dsdRate));
}

int runPcmToDsd(const Options& o)
{
    auto reader = openInput(o.input);
    if (dynamic_cast<CDsdFileReadBase*>(reader.get()))
        fail("pcm2dsd needs a PCM input (use dsdrate for DSD)");
    const uint32_t channels = reader->getChannelCount();
    const uint64_t inRate = reader->getSampleRate();
    const int64_t total = reader->getFrameCount();
    const uint64_t dsdRate = o.rate ? o.rate : 2822400;
    if (!isDsdRate(dsdRate))
        fail("the DSD rate must be 2822400, 5644800 or 11289600");

    // Raise the PCM to the DSD rate: 48 kHz-family and low 44.1 kHz-family rates go to 176.4 kHz through the
    // "High Quality" converter. From there (or from a higher 44.1 kHz multiple) either one polyphase FIR stage
    // makes the whole factor, or a x4 polyphase FIR is followed by straight-line interpolation, whose images
    // (about 60 dB down) lie far above the audio band where the modulator's own noise is much larger.
    std::unique_ptr<CRealTimeFsConverterPcmOutputHQ> toBase;
    uint64_t baseRate = inRate;
    // Everything up to 192000 Hz is brought to 176400 Hz, which for 192000 Hz means going down. An
    // input of 352800 Hz skips this step and keeps its own rate as the base.
    if (inRate != dsdRate && (inRate <= 192000)) {
        toBase = std::make_unique<CRealTimeFsConverterPcmOutputHQ>(channels);
        toBase->setRates(inRate, 176400);
        // Equal rates are let through whatever the converter reports; any other pair must be one
        // that the "High Quality" table covers.
        if (inRate != 176400 && toBase->isUsingFallback())
            fail("input rate not supported for DSD output");
        baseRate = 176400;
    }
    // The factor must be a whole power of two, tested with x & (x - 1). From 176400 to 2822400 Hz
    // it is 16, and 16 & 15 is 0. An input of 384000 Hz does not divide 2822400 and is refused.
    if (dsdRate % baseRate != 0 || (dsdRate / baseRate & (dsdRate / baseRate - 1)) != 0)
        fail("input rate not supported for DSD output");
    const int32_t factor = static_cast<int32_t>(dsdRate / baseRate);
    // For a factor of 16 the default makes 4 x 4, while "fir" makes 16 x 1. From 352800 Hz the
    // factor 8 splits into 4 x 2. A factor of 1 gives 1 x 1, so neither stage is created and the
    // samples go to the modulator as they are.
    const int32_t firFactor = o.upsampler == "fir" ? factor : std::min(factor, 4);
    const int32_t linearFactor = factor / firFactor;
    std::unique_ptr<COversamplingFilter> oversampler;
    if (firFactor > 1) {
        oversampler = std::make_unique<COversamplingFilter>(channels);
        oversampler->setAttenuation(120.0);
        // 12 taps per phase; cut-off half way between the audio band and the first image.
        oversampler->init(12 * firFactor, static_cast<int32_t>(baseRate), static_cast<int32_t>(baseRate / 2), firFactor,
                          0.0);
    }
    std::unique_ptr<CLinearInterpolation> linear;
    // Straight-line interpolation exists just for factors above 4, so whenever it is present the
    // FIR stage comes before it.
    if (linearFactor > 1) {
        linear = std::make_unique<CLinearInterpolation>(channels);
        linear->setFactor(linearFactor);
    }

    const int64_t block = o.block ? o.block : 4096;
    // The larger of two needs: 4096 frames at 44100 Hz become 16384 at 176400 Hz, plus 64 spare.
    // At 352800 Hz the ratio gives just 2112, but there the input block itself is the base, so the
    // room must be the full 4096.
    const size_t baseRoom =
        std::max(static_cast<size_t>(block * 176400 / static_cast<int64_t>(inRate) + 64), static_cast<size_t>(block));
    Planes in(channels, static_cast<size_t>(block));
    Planes base(channels, baseRoom);
    // Holds the FIR output when the linear stage follows; otherwise the FIR stage writes straight
    // into the dsd planes.
    Planes mid(channels, baseRoom * static_cast<size_t>(firFactor));
    const size_t dsdRoom = baseRoom * static_cast<size_t>(factor);
    Planes dsd(channels, dsdRoom);
    ModulatorSink sink(channels, dsdRoom);

    std::printf("pcm2dsd: %u ch, %llu Hz -> %s%llu Hz, x%d polyphase FIR, x%d linear -> modulator at %llu Hz\n",
                channels, static_cast<unsigned long long>(inRate), toBase ? "High Quality converter -> " : "",
                static_cast<unsigned long long>(baseRate), firFactor, linearFactor,
                static_cast<unsigned long long>(dsdRate));

    Timing best;
    for (int pass = 0; pass < o.repeat; ++pass) {
        const bool keep = o.write && pass == o.repeat - 1;
        reader->seek(0);
        // Every stage that exists keeps its state between blocks, so all of them go back to the
        // start with the reader, or the end of one pass would leak into the next.
        if (toBase)
            toBase->reset();
        if (oversampler)
            oversampler->reset();
        if (linear)
            linear->reset();
        sink.reset();
        Timing t;
        const auto passStart = Clock::now();
        int64_t done = 0;
        while (done < total) {
            const int64_t want = std::min(block, total - done);
            auto t0 = Clock::now();
            const int64_t got = reader->readFloat(in.ptrs.data(), want, 0);
            t.read += secondsSince(t0);
            if (got <= 0)
                break;
            t0 = Clock::now();
            // basePlanes and dsdPlanes follow the signal: each stage that exists reads the current
            // planes and moves the pointer to its own output, and an absent stage leaves it alone.
            // By default 4096 frames at 44100 Hz become about 16384, then 65536, then 262144
            // samples at 2822400 Hz.
            float* const* basePlanes = in.ptrs.data();
            int64_t baseCount = got;
            if (toBase) {
                baseCount = toBase->process(in.ptrs.data(), base.ptrs.data(), static_cast<int32_t>(got));
                basePlanes = base.ptrs.data();
            }
            float* const* dsdPlanes = basePlanes;
            int64_t dsdCount = baseCount;
            if (oversampler) {
                float* const* target = linear ? mid.ptrs.data() : dsd.ptrs.data();
                dsdCount = oversampler->process(basePlanes, target, static_cast<int32_t>(baseCount));
                dsdPlanes = target;
            }
            if (linear) {
                dsdCount = linear->process(dsdPlanes, dsd.ptrs.data(), static_cast<int32_t>(dsdCount));
                dsdPlanes = dsd.ptrs.data();
            }
            // All raising stages are timed together as "upsample"; push() returns the modulator's
            // time separately.
            t.convert += secondsSince(t0);
            t.stage2 += sink.push(dsdPlanes, static_cast<size_t>(dsdCount), keep);
            done += got;
        }
        t.total = secondsSince(passStart);
        // The pass is chosen by both stages together, so the two printed figures stem from the
        // same pass and not from the best of each.
        if (pass == 0 || t.convert + t.stage2 < best.convert + best.stage2)
            best = t;
    }
    report(o, best, static_cast<double>(total) / static_cast<double>(inRate), "upsample", "modulate");
    writeDsdResult(o, dsdRate, sink);
    return 0;
}

int runDsdRate(const Options& o)
{
    auto reader = openInput(o.input);
    auto* dsdReader = dynamic_cast<CDsdFileReadBase*>(reader.get());
    if (!dsdReader)
        fail("dsdrate needs a DSD input");
    const uint32_t channels = reader->getChannelCount();
    const uint64_t inRate = reader->getSampleRate();
    const uint64_t outRate = o.rate ? o.rate : inRate;
    const int64_t total = reader->getFrameCount();
    const bool hq = !o.lightDsd;

    // The same choice as the DSD-output player's buffering strategies.
    std::unique_ptr<CFsConverterDsdBase> conv;
    const char* kind;
    // Compares the rates by multiplying, so an odd input rate cannot be rounded into a match. For
    // example 2822400 to 5644800 Hz interpolates and 5644800 to 2822400 Hz decimates.
    if (outRate == 2 * inRate) {
        conv = std::make_unique<CFsConverterDsdInterpolation>(channels, hq);
        kind = "interpolating";
    } else if (2 * outRate == inRate) {
        conv = std::make_unique<CFsConverterDsdDecimation>(channels, hq);
        kind = "decimating";
    } else if (outRate == inRate) {
        // The direct converter gets a fixed false, so --light makes no difference to the result at
        // equal rates.
        conv = std::make_unique<CFsConverterDsdDirect>(channels, false);
        kind = "direct";
    } else {
        fail("dsdrate converts to the same, half or twice the input rate");
    }
    // The ratio alone is not enough: halving 2822400 Hz passes the choice above but gives 1411200
    // Hz, which is refused here.
    if (!isDsdRate(outRate))
        fail("the output rate must be a DSD rate");

    // One DSD byte carries 8 samples, so the block is rounded down to whole bytes: --block 100
    // becomes 96.
    const int64_t block = o.block ? o.block / 8 * 8 : 65536;
    const size_t byteRoom = static_cast<size_t>(block / 8 + 8);
    std::vector<std::vector<uint8_t>> inBytes(channels, std::vector<uint8_t>(byteRoom));
    std::vector<uint8_t*> inPtrs(channels);
    std::vector<const uint8_t*> inConst(channels);
    // Both pointer arrays refer to the same buffers: the reader fills them through the writable
    // set and the converter reads them through the const one.
    for (uint32_t c = 0; c < channels; ++c)
        inConst[c] = inPtrs[c] = inBytes[c].data();
    // Sized for the interpolating case, which makes two floats from each input sample; the other
    // two converters need less. The default block gives 2 * 65536 + 64 = 131136.
    const size_t floatRoom = static_cast<size_t>(2 * block + 64);
    Planes floats(channels, floatRoom);
    ModulatorSink sink(channels, floatRoom);

    std::printf("dsdrate: %s converter (%s), %u ch, %llu Hz -> %llu Hz, delay %lld input samples\n", kind,
                hq ? "high quality" : "light", channels, static_cast<unsigned long long>(inRate),
                static_cast<unsigned long long>(outRate), static_cast<long long>(conv->getDelay()));

    Timing best;
    for (int pass = 0; pass < o.repeat; ++pass) {
        const bool keep = o.write && pass == o.repeat - 1;
        reader->seek(0);
        conv->reset();
        sink.reset();
        Timing t;
        const auto passStart = Clock::now();
        int64_t done = 0;
        while (done < total) {
            // Whole bytes are read here as well. With 100 samples left it asks for 96; the 4 after
            // that round down to 0, and as done is still below total, the break ends the loop.
            const int64_t want = std::min(block, (total - done) / 8 * 8);
            if (want <= 0)
                break;
            auto t0 = Clock::now();
            const int64_t got = reader->readDsd(inPtrs.data(), want, 0);
            t.read += secondsSince(t0);
            if (got <= 0)
                break;
            t0 = Clock::now();
            const uint64_t produced = conv->process(inConst.data(), floats.ptrs.data(), static_cast<uint64_t>(got));
            t.convert += secondsSince(t0);
            t.stage2 += sink.push(floats.ptrs.data(), static_cast<size_t>(produced), keep);
            done += got;
        }
        t.total = secondsSince(passStart);
        if (pass == 0 || t.convert + t.stage2 < best.convert + best.stage2)
            best = t;
    }
    report(o, best, static_cast<double>(total) / static_cast<double>(inRate), "convert", "modulate");
    writeDsdResult(o, outRate, sink);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Without this call the program stays in the "C" locale and widen() would not decode paths by
    // the user's encoding. Just LC_CTYPE is set, so printf goes on writing a decimal point, which
    // keeps the RESULT line the same everywhere.
    std::setlocale(LC_CTYPE, "");
    // As on the player's threads: decaying filter states flush to zero instead of slowing down as denormals.
    const ScopedNoDenormals noDenormals;
    const Options o = parseArgs(argc, argv);
    // Handled before the other modes, because parseArgs() returned early for it and checked
    // neither the paths nor the ranges.
    if (o.mode == "list") {
        for (const auto& e : fixedConverters())
            std::printf("%s\n", e.name);
        return 0;
    }
    if (o.mode == "hq" || o.mode == "light" || o.mode == "fixed")
        return runPcmOutput(o);
    if (o.mode == "pcm2dsd")
        return runPcmToDsd(o);
    if (o.mode == "dsdrate")
        return runDsdRate(o);
    // An unknown mode gets this far only with the right number of arguments, so no file has been
    // opened yet.
    usage();
}
