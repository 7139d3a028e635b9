/*
 * Writes small audio files with tags or pictures for library tests, and offers a polling wait.
 * Each file helper creates the parent directories, synthesises a short signal, and leaves the
 * container and tag layout to the writers in testsupport. An empty picture or item list leaves out
 * the matching frame or chunk.
 */
#include "tests/support/LibraryFixtures.h"

#include "tests/support/AiffWriter.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/Id3Writer.h"
#include "tests/support/WavWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <thread>

namespace librarytest
{

namespace
{

std::u32string utf32(const std::string& utf8)
{
    const juce::String text = juce::String::fromUTF8(utf8.c_str());
    std::u32string out;
    // getAndAdvance moves the pointer by a whole character, so a multi-byte sequence gives one
    // element. The text ends at the first null character.
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        out.push_back(static_cast<char32_t>(p.getAndAdvance()));
    return out;
}

} // namespace

void writeTaggedDsf(const std::filesystem::path& path, const Id3Frames& frames, const std::vector<uint8_t>& picture,
                    uint32_t sampleRate, const std::string& pictureMime)
{
    std::filesystem::create_directories(path.parent_path());
    testsupport::Id3v2Writer tag(3);
    for (const auto& [id, value] : frames)
        tag.text(id, utf32(value), testsupport::Id3Encoding::Utf16Bom);
    if (!picture.empty())
        tag.apic(pictureMime, 3, U"", picture);
    testsupport::DsfSpec spec;
    spec.sampleRate = sampleRate;
    spec.sampleCount = sampleRate / 100; // 10 ms
    // At 2822400 Hz this is 28224 samples, or 3528 bytes for each of two channels. Half the bits
    // of 0x69 are set, so the signal averages to zero.
    spec.dsd.assign(2, std::vector<uint8_t>(spec.sampleCount / 8, 0x69));
    spec.id3 = tag.build();
    testsupport::writeDsf(path, spec);
}

void writeTaggedWav(const std::filesystem::path& path, const InfoItems& items, uint32_t sampleRate, double seconds)
{
    std::filesystem::create_directories(path.parent_path());
    testsupport::WavFmt fmt;
    fmt.sampleRate = sampleRate;
    const auto frames = static_cast<size_t>(std::lround(sampleRate * seconds));
    std::vector<int32_t> samples(frames * 2);
    // Both channels get the same 1 kHz sine, interleaved left and right; its peak of 8000 fits the
    // 16 bits packed below.
    for (size_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = static_cast<int32_t>(
            8000.0 * std::sin(2.0 * 3.141592653589793 * 1000.0 * static_cast<double>(i) / sampleRate));
    testsupport::RiffWriter writer;
    writer.chunk("fmt ", testsupport::makeFmtChunkData(fmt));
    if (!items.empty())
        writer.chunk("LIST", testsupport::makeInfoListData(items));
    writer.chunk("data", testsupport::packPcmLE(samples, 16));
    writer.write(path);
}

std::vector<uint8_t> pngPicture(int width, int height, uint32_t argb)
{
    juce::Image image(juce::Image::RGB, width, height, true);
    image.clear(image.getBounds(), juce::Colour(argb));
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    const auto* data = static_cast<const uint8_t*>(out.getData());
    // The encoded bytes belong to the stream, so they are copied before it goes out of scope.
    return std::vector<uint8_t>(data, data + out.getDataSize());
}

void writeAiffWithPicture(const std::filesystem::path& path, const std::vector<uint8_t>& picture)
{
    std::filesystem::create_directories(path.parent_path());
    testsupport::AiffComm comm;
    comm.frames = 441;
    // Two zero samples per frame, so the audio is silence.
    std::vector<int32_t> samples(comm.frames * 2, 0);
    testsupport::IffWriter writer("AIFF");
    writer.chunk("COMM", testsupport::makeCommChunkData(comm));
    writer.chunk("SSND", testsupport::makeSsndChunkData(testsupport::packPcmBE(samples, 16)));
    if (!picture.empty())
        writer.chunk("ID3 ",
                     testsupport::Id3v23Builder().text("TIT2", "pictured").picture("image/png", 3, picture).bytes());
    writer.write(path);
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // The condition is checked once more after the deadline, so a result that arrived during
        // the last sleep still counts. It also runs at least once with a zero timeout, on the
        // calling thread, and should return quickly because the deadline cannot interrupt it.
        if (std::chrono::steady_clock::now() > end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace librarytest
