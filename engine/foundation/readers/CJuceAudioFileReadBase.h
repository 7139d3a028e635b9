#pragma once
// A PCM file reader whose decoding is done by a JUCE audio format and its AudioFormatReader. Only the path of
// the binary-file part is used (for reopen and the optical-disc test); the format reader owns its stream, a file
// descriptor of its own opened once at open: the stream's reads, seeks and length all come from that descriptor,
// so a file deleted, moved or replaced while it plays is read on as it was opened.
#include "engine/foundation/input/CPcmFileReadBase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace juce
{
class File;
class InputStream;
class AudioFormat;
class AudioFormatReader;
} // namespace juce

class CJuceAudioFileReadBase : public CPcmFileReadBase
{
public:
    CJuceAudioFileReadBase();
    ~CJuceAudioFileReadBase() override;

    /// 0 success; 1 nothing exists at the path; 3 the format cannot read the file (or it is not a readable
    /// file), it has other than 1 or 2 channels, or other than 16 or 24 bits per sample.
    AudioFileOpenResult open(const std::wstring& path) override;
    void close() override;
    uint32_t getSampleRate() override;
    uint32_t getBitsPerSample() override;
    uint32_t getChannelCount() override;
    int64_t getFrameCount() override;
    bool setPlayRange(int64_t startFrame, int64_t endFrame) override;
    int64_t getPlayRangeStart() override;
    int64_t getArtworkSize() override;
    int64_t readFramesRaw(int32_t* const* planes, int64_t frames, int64_t offset) override;
    int64_t readFramesFloat(float* const* planes, int64_t frames, int64_t offset) override;

    /// Makes the JUCE audio format that decodes the file.
    virtual juce::AudioFormat* createFormat() = 0;
    /// Reads the file's tags into the metadata tag; the default does nothing.
    virtual void readTags();

protected:
    int64_t getStreamPosition() override;
    void seekStream(int64_t frame) override;
    /// True when a read ended where the file's decodable data did, before the play range's end (a file cut
    /// short); a seek, a new play range and open clear it.
    bool isStreamEndOfData() override;

    /// Of the `asked` frames the format reader has just read, how many it decoded from the file; it filled the
    /// rest with silence because the file's data ended before them. The default: all of them.
    virtual int64_t decodedFrameCount(int64_t asked);

    /// Called once the format reader is accepted and the path stored: a subclass may correct the reader's
    /// length in frames. The default keeps the reader's own length.
    virtual int64_t correctedLength(int64_t readerLength);
    /// The length in frames accepted at open; 0 without a reader.
    int64_t readerLength() const;

    std::unique_ptr<juce::File> file;
    juce::InputStream* inputStream = nullptr; // owned by the format reader
    std::unique_ptr<juce::AudioFormat> format;
    std::unique_ptr<juce::AudioFormatReader> reader;
    int64_t artworkSize = 0;
    // The format as accepted at open: the decoder may meet another stream header later in a damaged file
    // and change its own fields, which must not change what callers were told.
    double sampleRate = 0.0;
    uint32_t bitsPerSample = 0;
    uint32_t channelCount = 0;
    int64_t length = 0;
    int64_t position = 0;
    int64_t playStart = 0;
    int64_t playEnd = 0;
    bool endOfData = false;
};
