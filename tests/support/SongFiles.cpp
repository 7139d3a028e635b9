#include "tests/support/SongFiles.h"

#include "tests/support/DsfWriter.h"
#include "tests/support/TempDir.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace testsupport
{

namespace
{

constexpr int kRate = 8000;
constexpr int kFrames = kRate / 10;

// The mark's bytes, repeated, as small sample values of both channels.
std::vector<int32_t> markSamples(const std::string& mark)
{
    std::vector<int32_t> samples(2 * kFrames, 0);
    for (size_t i = 0; i < samples.size() && !mark.empty(); ++i)
        samples[i] = static_cast<int32_t>(static_cast<unsigned char>(mark[(i / 2) % mark.size()])) * 64;
    return samples;
}

Bytes makeFlac(const std::string& mark)
{
    juce::MemoryBlock block;
    {
        juce::FlacAudioFormat flac;
        auto* stream = new juce::MemoryOutputStream(block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer(flac.createWriterFor(stream, kRate, 2, 16, {}, 0));
        if (writer == nullptr) {
            delete stream;
            return {};
        }
        const std::vector<int32_t> samples = markSamples(mark);
        std::vector<int> left(kFrames), right(kFrames);
        for (int i = 0; i < kFrames; ++i) {
            // The writer takes 32-bit samples whose top bits hold the 16-bit value.
            left[(size_t)i] = samples[2 * (size_t)i] << 16;
            right[(size_t)i] = samples[2 * (size_t)i + 1] << 16;
        }
        const int* channels[] = {left.data(), right.data(), nullptr};
        if (!writer->write(channels, kFrames))
            return {};
    } // the writer finishes the stream as it goes
    const auto* data = static_cast<const uint8_t*>(block.getData());
    return Bytes(data, data + block.getSize());
}

Bytes makeDsfSong(const std::string& mark)
{
    DsfSpec spec;
    spec.sampleCount = 2822400 / 10;
    const size_t bytes = static_cast<size_t>(spec.sampleCount / 8);
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<uint8_t> plane(bytes, 0x69); // an idle pattern, then the mark
        for (size_t i = 0; i < bytes && !mark.empty(); i += 64)
            plane[i] = static_cast<uint8_t>(mark[(i / 64) % mark.size()]);
        spec.dsd.push_back(std::move(plane));
    }
    return makeDsf(spec);
}

} // namespace

Bytes makeSongFile(const std::string& extension, const std::string& mark)
{
    std::string kind = extension;
    std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    if (kind == "wav") {
        WavFmt fmt;
        fmt.sampleRate = kRate;
        return makeWav(fmt, packPcmLE(markSamples(mark), 16));
    }
    if (kind == "flac")
        return makeFlac(mark);
    if (kind == "dsf")
        return makeDsfSong(mark);
    return {};
}

std::string songFileText(const std::string& extension, const std::string& mark)
{
    const Bytes bytes = makeSongFile(extension, mark);
    return std::string(bytes.begin(), bytes.end());
}

bool writeSongFile(const std::filesystem::path& path, const std::string& mark)
{
    std::string extension = path.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    const Bytes bytes = makeSongFile(extension, mark);
    if (bytes.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return writeFile(path, bytes.data(), bytes.size());
}

} // namespace testsupport
