#pragma once
// Base of the readers whose decoding is done by the platform's audio file services (system-decoded files and
// media-library items): opens the decoder and asks it for 32-bit signed integers, one plane per channel, keeps
// the play range and the bit rates, and reads and positions in frames. The decoder is touched only by the
// thread that holds the stream lock: seeks from other threads are applied by the next read.
#include "engine/foundation/input/CPcmFileReadBase.h"

#include "platform/audiofile/ExtAudioFile.h"

#include <atomic>
#include <cstdint>
#include <string>

class CExtAudioFileReadBase : public CPcmFileReadBase
{
public:
    CExtAudioFileReadBase();
    ~CExtAudioFileReadBase() override;

    uint32_t getSampleRate() override;
    int64_t getFrameCount() override;
    bool setPlayRange(int64_t startFrame, int64_t endFrame) override;
    int64_t getPlayRangeStart() override;
    int64_t getArtworkSize() override;
    bool isOnOpticalDisc() override;
    bool reopen() override;
    int64_t readFramesRaw(int32_t* const* planes, int64_t frames, int64_t offset) override;
    int64_t readFramesFloat(float* const* planes, int64_t frames, int64_t offset) override;
    /// The nominal bit rate, else the average over the file.
    uint64_t getBitRate() override;

protected:
    int64_t getStreamPosition() override;
    void seekStream(int64_t frame) override;
    /// True when a read failed because the file could not be read on (an I/O error); a seek, a new play range
    /// and open clear it. The data ending before an estimated length is no error: the length follows the data.
    bool isStreamEndOfData() override;

    /// Called at open once the file's format is known: true when the reader takes the format.
    virtual bool acceptFormat(const std::wstring& path) = 0;
    /// Reads the file's tags (and finds its artwork) once the decoder is set up.
    virtual void readTags() = 0;

    /// Opens the decoder on a URL and sets the reader up for `newPath`; the caller holds the stream lock and
    /// has closed the reader. 0 success; 2 the file cannot be opened or described, or a property cannot be
    /// read; 3 other than 1 or 2 channels, or a format that acceptFormat refuses.
    AudioFileOpenResult openDecoder(const std::string& url, const std::wstring& newPath);
    /// Releases the decoder and forgets the path, the tags, the play range and the artwork size; the caller
    /// holds the stream lock and publishes the stream.
    void releaseDecoder();

    audiofile::ExtAudioFileRef audioFile = nullptr;
    audiofile::StreamDescription fileFormat;
    int64_t fileLength = 0;
    audiofile::AudioBufferList bufferList;
    uint32_t nominalBitRate = 0;
    uint32_t averageBitRate = 0;
    // The length can shrink while reading (an estimated length that the data does not reach), so other
    // threads read these as published values.
    std::atomic<int64_t> totalFrames{0};
    std::atomic<int64_t> playStart{0};
    std::atomic<int64_t> playEnd{0};
    int64_t artworkSize = 0;
    bool endOfData = false;
};
