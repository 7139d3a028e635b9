#include "engine/foundation/readers/CJuceAudioFileReadBase.h"

#include "engine/foundation/file/CBinaryFile64.h"
#include "engine/foundation/util/SampleHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <limits>

namespace
{

// The file stream handed to the format reader, with a budget of stream operations per block read. A
// damaged stream can send the decoder's frame search round the same bytes forever; once the budget is spent
// the stream reads as exhausted until the next block, so the read ends (its rest is delivered as silence).
// Everything, the length included, is asked of the descriptor opened at open, never of the path: a file
// deleted, moved or replaced while it plays is read on to its end as it was opened.
class GuardedInputStream : public juce::InputStream
{
public:
    /// Opening (and a length scan by decoding) may read the whole stream: a budget from its size.
    explicit GuardedInputStream(std::unique_ptr<CBinaryFile64> f)
        : file(std::move(f)), operationsLeft(kBaseOperations + 4 * std::max<int64_t>(file->getSize(), 0))
    {
    }

    /// A new block of frames is about to be read: renews the budget for that many frames.
    void startBlock(int64_t frames) { operationsLeft = kBaseOperations + frames * kOperationsPerFrame; }

    juce::int64 getTotalLength() override { return file->getSize(); }
    bool isExhausted() override
    {
        if (!spend())
            return true;
        const int64_t size = file->getSize();
        return size < 0 || file->tell() >= size;
    }
    int read(void* destination, int maxBytes) override
    {
        if (!spend())
            return 0;
        // A failed read counts as the end (0 bytes): the decoder's callback would take -1 as a byte count.
        return file->read(destination, maxBytes);
    }
    juce::int64 getPosition() override { return file->tell(); }
    bool setPosition(juce::int64 newPosition) override
    {
        return spend() && newPosition >= 0 && file->seek(newPosition, 0) == newPosition;
    }

private:
    bool spend()
    {
        if (operationsLeft <= 0)
            return false;
        --operationsLeft;
        return true;
    }

    // Generous: a sample search takes a few dozen seeks and reads, and decoding a frame a handful of calls.
    static constexpr int64_t kBaseOperations = 1 << 16;
    static constexpr int64_t kOperationsPerFrame = 4;
    std::unique_ptr<CBinaryFile64> file;
    int64_t operationsLeft;
};

} // namespace

CJuceAudioFileReadBase::CJuceAudioFileReadBase() = default;

CJuceAudioFileReadBase::~CJuceAudioFileReadBase()
{
    reader.reset();
    format.reset();
    file.reset();
    inputStream = nullptr;
}

AudioFileOpenResult CJuceAudioFileReadBase::open(const std::wstring& newPath)
{
    const CScopedCriticalSection guard(streamLock);
    close();
    try {
        file = std::make_unique<juce::File>(juce::String(newPath.c_str()));
        if (newPath.empty() || !file->exists()) {
            close();
            return kOpenFileNotFound;
        }
        // A path that exists but is no readable file (a folder, a file without read permission) is refused
        // before the format sees it: a folder opens as a stream whose reads fail, which the decoder would
        // wait on forever.
        if (!file->existsAsFile()) {
            close();
            return kOpenBadFormat;
        }
        auto stream = std::make_unique<CBinaryFile64>();
        if (stream->open(newPath) < 0) {
            close();
            return kOpenBadFormat;
        }
        format.reset(createFormat());
        if (format == nullptr) {
            close();
            return kOpenBadFormat;
        }
        auto guarded = std::make_unique<GuardedInputStream>(std::move(stream));
        inputStream = guarded.release();
        // The format deletes the stream when it cannot open it.
        reader.reset(format->createReaderFor(inputStream, true));
        if (reader == nullptr) {
            inputStream = nullptr;
            close();
            return kOpenBadFormat;
        }
        const unsigned channels = reader->numChannels;
        const unsigned bits = reader->bitsPerSample;
        if ((channels != 1 && channels != 2) || (bits != 16 && bits != 24)) {
            close();
            return kOpenBadFormat;
        }
        path = newPath;
        reader->lengthInSamples = std::max<int64_t>(0, correctedLength(reader->lengthInSamples));
        sampleRate = reader->sampleRate;
        bitsPerSample = bits;
        channelCount = channels;
        length = reader->lengthInSamples;
    } catch (const std::exception&) {
        close();
        return kOpenBadFormat;
    }

    position = 0;
    playStart = 0;
    playEnd = readerLength();
    endOfData = false;
    readTags();
    if (!metadataTag.isDateValid())
        setDefaultDateTime();
    publishStream();
    return kOpenOk;
}

void CJuceAudioFileReadBase::close()
{
    const CScopedCriticalSection guard(streamLock);
    reader.reset();
    format.reset();
    file.reset();
    inputStream = nullptr;
    path.clear();
    sampleRate = 0.0;
    bitsPerSample = 0;
    channelCount = 0;
    length = 0;
    position = 0;
    playStart = 0;
    playEnd = 0;
    endOfData = false;
    artworkSize = 0;
    publishStream();
}

int64_t CJuceAudioFileReadBase::correctedLength(int64_t length)
{
    return length;
}

int64_t CJuceAudioFileReadBase::readerLength() const
{
    return reader != nullptr ? length : 0;
}

void CJuceAudioFileReadBase::readTags() {}

uint32_t CJuceAudioFileReadBase::getSampleRate()
{
    if (reader == nullptr)
        return 44100;
    const double rate = sampleRate;
    if (!(rate > 0.0) || rate >= 4294967296.0)
        return 0;
    return static_cast<uint32_t>(rate);
}

uint32_t CJuceAudioFileReadBase::getBitsPerSample()
{
    return reader != nullptr ? bitsPerSample : 16;
}

uint32_t CJuceAudioFileReadBase::getChannelCount()
{
    return reader != nullptr ? channelCount : 2;
}

int64_t CJuceAudioFileReadBase::getFrameCount()
{
    return playEnd - playStart;
}

int64_t CJuceAudioFileReadBase::getStreamPosition()
{
    return position - playStart;
}

int64_t CJuceAudioFileReadBase::getPlayRangeStart()
{
    return playStart;
}

void CJuceAudioFileReadBase::seekStream(int64_t frame)
{
    // The format reader moves to the frame when the next block is decoded from it.
    position = playStart + frame;
    endOfData = false;
}

bool CJuceAudioFileReadBase::isStreamEndOfData()
{
    return endOfData;
}

int64_t CJuceAudioFileReadBase::decodedFrameCount(int64_t asked)
{
    return asked;
}

bool CJuceAudioFileReadBase::setPlayRange(int64_t startFrame, int64_t endFrame)
{
    const CScopedCriticalSection guard(streamLock);
    const int64_t length = readerLength();
    const int64_t start = std::clamp<int64_t>(startFrame, 0, length);
    const int64_t end = std::min(endFrame, length);
    playStart = start;
    playEnd = end > start ? end : length;
    position = playStart;
    endOfData = false;
    publishStream();
    return true;
}

int64_t CJuceAudioFileReadBase::getArtworkSize()
{
    return artworkSize;
}

int64_t CJuceAudioFileReadBase::readFramesRaw(int32_t* const* planes, int64_t frames, int64_t offset)
{
    if (frames <= 0)
        return 0;
    const StreamRead access(*this);
    int* destination[2] = {nullptr, nullptr};
    const unsigned channels = std::min(getChannelCount(), 2u);
    for (unsigned c = 0; c < channels; ++c)
        destination[c] = planes[c] != nullptr ? planes[c] + offset : nullptr;

    int64_t n = 0;
    if (reader != nullptr) {
        // The JUCE reader counts frames in an int.
        const int64_t asked = std::max<int64_t>(0, std::min({getFrameCount() - getStreamPosition(), frames,
                                                             static_cast<int64_t>(std::numeric_limits<int>::max())}));
        if (asked > 0) {
            static_cast<GuardedInputStream*>(inputStream)->startBlock(asked);
            if (reader->read(destination, static_cast<int>(channels), position, static_cast<int>(asked), true)) {
                // Only decoded frames count: where the file's data ends before the play range does (a file cut
                // short, also while it plays), the read ends there and the input reports the end of its data,
                // so the song ends at the cut instead of playing silence for the rest of its stated length.
                n = std::clamp<int64_t>(decodedFrameCount(asked), 0, asked);
                if (n < asked)
                    endOfData = true;
            }
        }
    }
    position += n;
    if (n < frames)
        clearInt32Samples(planes, static_cast<uint64_t>(frames - n), channels, static_cast<uint64_t>(offset + n));
    return n;
}

int64_t CJuceAudioFileReadBase::readFramesFloat(float* const* planes, int64_t frames, int64_t offset)
{
    // Decode into the same planes as integers, then convert the delivered frames in place.
    int32_t* const* intPlanes = reinterpret_cast<int32_t* const*>(planes);
    const int64_t n = readFramesRaw(intPlanes, frames, offset);
    if (n > 0)
        int32ToFloat(intPlanes, planes, static_cast<uint64_t>(n), std::min(getChannelCount(), 2u),
                     static_cast<uint64_t>(offset), static_cast<uint64_t>(offset));
    return n;
}
