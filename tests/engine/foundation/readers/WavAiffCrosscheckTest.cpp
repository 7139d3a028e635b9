// WAV, BWF, AIFF and AIFF-C files made by sox and ffmpeg, opened through createAudioFileRead, must decode
// sample for sample as ffmpeg decodes them to 32-bit little-endian integers; formats the readers do not take
// must be refused.
#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CPcmFileReadBase.h"
#include "engine/foundation/readers/CAifcSowtFileRead.h"
#include "engine/foundation/readers/CAiffFileRead.h"
#include "engine/foundation/readers/CBwfFileRead.h"
#include "engine/foundation/readers/CWavFileRead.h"

#include "tests/support/TempDir.h"

#include "tests/engine/foundation/readers/WavAiffTestHelpers.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace testsupport;
using namespace wavaifftest;

namespace
{

// Two different tones plus a quiet one, so that low bits and both channels carry distinct data.
const char* const kStereoSource = "-f lavfi -i "
                                  "'aevalsrc=0.9*sin(2*PI*440*t)+0.001*sin(2*PI*7777*t)|-0.6*sin(2*PI*661*t)+0.0003*"
                                  "cos(2*PI*3001*t):s=%RATE%:d=0.25'";
const char* const kMonoSource = "-f lavfi -i 'aevalsrc=0.7*sin(2*PI*1000*t)+0.002*sin(2*PI*12345*t):s=%RATE%:d=0.25'";

std::string replaceAll(std::string s, const std::string& from, const std::string& to)
{
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

std::vector<uint8_t> readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<int32_t> toInt32(const std::vector<uint8_t>& b)
{
    std::vector<int32_t> out(b.size() / 4);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int32_t>(uint32_t{b[4 * i]} | uint32_t{b[4 * i + 1]} << 8 | uint32_t{b[4 * i + 2]} << 16 |
                                      uint32_t{b[4 * i + 3]} << 24);
    return out;
}

// ffmpeg's own decoding of a file to interleaved 32-bit integers (or raw floats with f32le).
std::vector<uint8_t> ffmpegDecode(const TempDir& dir, const std::filesystem::path& in, const char* format)
{
    const auto out = dir.file(std::string("reference.") + format);
    const std::string codec = std::string(format) == "f32le" ? "pcm_f32le" : "pcm_s32le";
    const std::string cmd = "ffmpeg -nostdin -v error -y -i '" + in.string() + "' -f " + format + " -c:a " + codec +
                            " '" + out.string() + "'";
    EXPECT_EQ(0, runCommand(cmd)) << cmd;
    return readBytes(out);
}

enum class Maker { Ffmpeg, Sox };

struct ToolCase {
    const char* label;
    Maker maker;
    // ffmpeg: output options placed after the source; sox: options before the output file.
    const char* options;
    const char* fileName;
    int rate;
    int channels;
    const char* expectedClass; // "WAV", "BWF", "AIFF", "AIFC"; empty: refused
    unsigned bits;
    bool floating;
    const wchar_t* title; // expected title, or null
};

class ToolFiles : public ::testing::TestWithParam<ToolCase>
{
};

// Makes the file of a case; for sox, from a 32-bit float WAV that ffmpeg renders from the same source.
std::filesystem::path makeFile(const TempDir& dir, const ToolCase& c)
{
    const std::string source =
        replaceAll(c.channels == 1 ? kMonoSource : kStereoSource, "%RATE%", std::to_string(c.rate));
    const auto out = dir.file(c.fileName);
    std::string cmd;
    if (c.maker == Maker::Ffmpeg) {
        cmd = "ffmpeg -nostdin -v error -y " + source + " " + c.options;
        // A pipe output ends in "> file"; anything else names the file.
        if (std::string(c.options).find("pipe:1") != std::string::npos)
            cmd += " > '" + out.string() + "'";
        else
            cmd += " '" + out.string() + "'";
    } else {
        const auto src = dir.file("sox-source.wav");
        const std::string render = "ffmpeg -nostdin -v error -y " + source + " -c:a pcm_f32le '" + src.string() + "'";
        EXPECT_EQ(0, runCommand(render)) << render;
        cmd = "sox -V1 '" + src.string() + "' " + c.options + " '" + out.string() + "'";
    }
    EXPECT_EQ(0, runCommand(cmd)) << cmd;
    return out;
}

std::string classOf(CAudioFileReadBase* r)
{
    if (r == nullptr)
        return "";
    if (typeid(*r) == typeid(CBwfFileRead))
        return "BWF";
    if (typeid(*r) == typeid(CWavFileRead))
        return "WAV";
    if (typeid(*r) == typeid(CAifcSowtFileRead))
        return "AIFC";
    if (typeid(*r) == typeid(CAiffFileRead))
        return "AIFF";
    return "other";
}

} // namespace

TEST_P(ToolFiles, DecodesAsFfmpegDoes)
{
    const ToolCase& c = GetParam();
    if (!haveProgram("ffmpeg") || (c.maker == Maker::Sox && !haveProgram("sox")))
        GTEST_SKIP() << "ffmpeg or sox missing";
    TempDir dir;
    const auto file = makeFile(dir, c);
    ASSERT_TRUE(std::filesystem::exists(file));

    std::unique_ptr<CAudioFileReadBase> reader(createAudioFileRead(file.wstring()));
    ASSERT_EQ(std::string(c.expectedClass), classOf(reader.get())) << c.label;
    if (!reader)
        return;
    auto* pcm = dynamic_cast<CPcmFileReadBase*>(reader.get());
    ASSERT_NE(nullptr, pcm);
    EXPECT_EQ(static_cast<uint32_t>(c.rate), pcm->getSampleRate());
    EXPECT_EQ(static_cast<uint32_t>(c.channels), pcm->getChannelCount());
    EXPECT_EQ(c.bits, pcm->getBitsPerSample());
    EXPECT_EQ(c.floating, pcm->isFloatingPoint());
    if (c.title != nullptr) {
        EXPECT_EQ(std::wstring(c.title), pcm->getMetadataTag().getField(kMetaTitle));
    }

    const std::vector<int32_t> reference = toInt32(ffmpegDecode(dir, file, "s32le"));
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(static_cast<int64_t>(reference.size() / static_cast<size_t>(c.channels)), pcm->getFrameCount());

    if (!c.floating) {
        const std::vector<int32_t> ours = readAll<int32_t>(*pcm, 1000);
        ASSERT_EQ(reference.size(), ours.size());
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(reference[i], ours[i]) << "sample " << i;
        // The float read is the same samples scaled by 2^-31.
        pcm->seek(0);
        const std::vector<float> floats = readAll<float>(*pcm, 777);
        ASSERT_EQ(reference.size(), floats.size());
        for (size_t i = 0; i < floats.size(); ++i)
            ASSERT_EQ(static_cast<float>(reference[i] * std::ldexp(1.0, -31)), floats[i]) << "sample " << i;
    } else {
        const std::vector<float> ours = readAll<float>(*pcm, 777);
        ASSERT_EQ(reference.size(), ours.size());
        // Stored floats come back bit for bit...
        const std::vector<uint8_t> rawFloats = ffmpegDecode(dir, file, "f32le");
        ASSERT_EQ(rawFloats.size(), ours.size() * 4);
        ASSERT_EQ(0, std::memcmp(rawFloats.data(), ours.data(), rawFloats.size()));
        // ...and give ffmpeg's integers when scaled and rounded as it does.
        for (size_t i = 0; i < ours.size(); ++i) {
            const double scaled = std::nearbyint(static_cast<double>(ours[i]) * 2147483648.0);
            const int32_t asInt = scaled >= 2147483647.0    ? INT32_MAX
                                  : scaled <= -2147483648.0 ? INT32_MIN
                                                            : static_cast<int32_t>(scaled);
            ASSERT_EQ(reference[i], asInt) << "sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToolFiles,
    ::testing::Values(
        // WAV written by ffmpeg
        ToolCase{"ffmpeg s16", Maker::Ffmpeg, "-c:a pcm_s16le", "f16.wav", 44100, 2, "WAV", 16, false, nullptr},
        ToolCase{"ffmpeg s24 extensible", Maker::Ffmpeg, "-c:a pcm_s24le", "f24.wav", 96000, 2, "WAV", 24, false,
                 nullptr},
        ToolCase{"ffmpeg s32", Maker::Ffmpeg, "-c:a pcm_s32le", "f32i.wav", 48000, 2, "WAV", 32, false, nullptr},
        ToolCase{"ffmpeg f32", Maker::Ffmpeg, "-c:a pcm_f32le", "f32f.wav", 44100, 2, "WAV", 32, true, nullptr},
        ToolCase{"ffmpeg s24 mono", Maker::Ffmpeg, "-c:a pcm_s24le", "m24.wav", 192000, 1, "WAV", 24, false, nullptr},
        ToolCase{"ffmpeg list info", Maker::Ffmpeg,
                 "-c:a pcm_s16le -metadata title='Crosscheck Title' -metadata artist=Someone", "info.wav", 44100, 2,
                 "WAV", 16, false, L"Crosscheck Title"},
        ToolCase{"ffmpeg bext", Maker::Ffmpeg,
                 "-c:a pcm_s24le -write_bext 1 -metadata description='Bext Description' -metadata originator=Desk",
                 "bext.wav", 48000, 2, "BWF", 24, false, L"Bext Description"},
        ToolCase{"ffmpeg streamed", Maker::Ffmpeg, "-c:a pcm_s16le -f wav pipe:1", "pipe.wav", 44100, 2, "WAV", 16,
                 false, nullptr},
        ToolCase{"ffmpeg streamed float", Maker::Ffmpeg, "-c:a pcm_f32le -f wav pipe:1", "pipef.wav", 48000, 2, "WAV",
                 32, true, nullptr},
        // WAV written by sox
        ToolCase{"sox s16", Maker::Sox, "-b 16 -e signed-integer", "s16.wav", 44100, 2, "WAV", 16, false, nullptr},
        ToolCase{"sox s24", Maker::Sox, "-b 24 -e signed-integer", "s24.wav", 88200, 2, "WAV", 24, false, nullptr},
        ToolCase{"sox s32", Maker::Sox, "-b 32 -e signed-integer", "s32.wav", 48000, 1, "WAV", 32, false, nullptr},
        ToolCase{"sox f32", Maker::Sox, "-b 32 -e floating-point", "sf32.wav", 44100, 2, "WAV", 32, true, nullptr},
        // AIFF and AIFF-C
        ToolCase{"sox aiff 16", Maker::Sox, "-b 16", "s16.aif", 44100, 2, "AIFF", 16, false, nullptr},
        ToolCase{"sox aiff 24 mono", Maker::Sox, "-b 24", "s24.aiff", 96000, 1, "AIFF", 24, false, nullptr},
        ToolCase{"ffmpeg aiff 16", Maker::Ffmpeg, "-c:a pcm_s16be", "f16.aiff", 48000, 2, "AIFF", 16, false, nullptr},
        ToolCase{"ffmpeg aiff 24", Maker::Ffmpeg, "-c:a pcm_s24be", "f24.aif", 176400, 2, "AIFF", 24, false, nullptr},
        ToolCase{"ffmpeg aifc sowt id3", Maker::Ffmpeg,
                 "-c:a pcm_s16le -f aiff -write_id3v2 1 -id3v2_version 3 -metadata title='Sowt Title'", "sowt.aif",
                 44100, 2, "AIFC", 16, false, L"Sowt Title"},
        ToolCase{"ffmpeg aifc sowt id3v2.4", Maker::Ffmpeg,
                 "-c:a pcm_s16le -f aiff -write_id3v2 1 -id3v2_version 4 -metadata title='Sowt Four'", "sowt4.aiff",
                 48000, 1, "AIFC", 16, false, L"Sowt Four"},
        // AIFF-C and AIFF under the AIFF-C extension
        ToolCase{"ffmpeg aifc sowt as aifc", Maker::Ffmpeg, "-c:a pcm_s16le", "sowt.aifc", 96000, 2, "AIFC", 16, false,
                 nullptr},
        ToolCase{"ffmpeg aiff as aifc", Maker::Ffmpeg, "-c:a pcm_s24be -f aiff", "f24.aifc", 48000, 2, "AIFF", 24,
                 false, nullptr},
        // Refused
        ToolCase{"sox aifc uncompressed", Maker::Sox, "-b 16", "none.aifc", 44100, 2, "", 16, false, nullptr},
        ToolCase{"ffmpeg u8", Maker::Ffmpeg, "-c:a pcm_u8", "u8.wav", 44100, 2, "", 8, false, nullptr},
        ToolCase{"sox u8", Maker::Sox, "-b 8 -e unsigned-integer", "su8.wav", 44100, 2, "", 8, false, nullptr},
        ToolCase{"ffmpeg f64", Maker::Ffmpeg, "-c:a pcm_f64le", "f64.wav", 44100, 2, "", 64, true, nullptr},
        ToolCase{"sox f64", Maker::Sox, "-b 64 -e floating-point", "sf64.wav", 44100, 2, "", 64, true, nullptr},
        ToolCase{"ffmpeg rf64", Maker::Ffmpeg, "-c:a pcm_s16le -rf64 always", "rf64.wav", 44100, 2, "", 16, false,
                 nullptr},
        ToolCase{"sox aiff 8", Maker::Sox, "-b 8", "s8.aif", 44100, 2, "", 8, false, nullptr},
        ToolCase{"ffmpeg aifc float", Maker::Ffmpeg, "-c:a pcm_f32be -f aiff", "fl32.aif", 44100, 2, "", 32, true,
                 nullptr}),
    testsupport::byLabelUnderscored);

// The readers refuse these formats with the format code, not by accident of the factory.
TEST(WavAiffCrosscheck, RefusalCodes)
{
    if (!haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    TempDir dir;
    const std::string src = "-f lavfi -i 'sine=frequency=500:sample_rate=44100:duration=0.1'";
    struct Refusal {
        const char* options;
        const char* name;
        int code;
    };
    const Refusal cases[] = {
        {"-c:a pcm_u8", "u8.wav", 3}, {"-c:a pcm_f64le", "f64.wav", 3}, {"-c:a pcm_s16le -rf64 always", "rf64.wav", 4}};
    for (const Refusal& c : cases) {
        const auto out = dir.file(c.name);
        const std::string cmd = "ffmpeg -nostdin -v error -y " + src + " " + c.options + " '" + out.string() + "'";
        ASSERT_EQ(0, runCommand(cmd)) << cmd;
        CWavFileRead wav;
        EXPECT_EQ(c.code, wav.open(out.wstring())) << c.name;
        CBwfFileRead bwf;
        EXPECT_EQ(c.code, bwf.open(out.wstring())) << c.name;
    }
}
