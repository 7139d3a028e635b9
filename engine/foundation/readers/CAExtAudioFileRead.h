#pragma once
// Reader of the compressed files the system decodes: MP3, AAC and Apple Lossless (MP3, M4A, MP4 and AAC
// files). Samples arrive as 32-bit signed integers, one plane per channel, decoded straight into the
// caller's planes. Tags come from the information dictionary, the file's iTunes metadata, and an ID3v2 or
// ID3v1 tag; artwork from the ID3v2 tag or the album-artwork property. The decoder is touched only by the
// thread that holds the stream lock: seeks from other threads are applied by the next read.
#include "input/CPcmFileReadBase.h"

#include "audiofile/ExtAudioFile.h"

#include <atomic>
#include <cstdint>
#include <string>

class CAExtAudioFileRead : public CPcmFileReadBase
{
public:
    CAExtAudioFileRead();
    ~CAExtAudioFileRead() override;

    /// 0 success; 2 the file cannot be opened or described, or a property cannot be read; 3 other than 1 or 2
    /// channels, or a format other than MP3, AAC and ALAC.
    int open(const std::wstring& path) override;
    void close() override;
    const char* getFormatName() override;
    uint32_t getSampleRate() override;
    uint32_t getBitsPerSample() override;
    uint32_t getChannelCount() override;
    int64_t getFrameCount() override;
    bool setPlayRange(int64_t startFrame, int64_t endFrame) override;
    int64_t getPlayRangeStart() override;
    int64_t getArtworkSize() override;
    int64_t readArtwork(void* buffer, int64_t size) override;
    bool isOnOpticalDisc() override;
    bool reopen() override;
    int64_t readFramesRaw(int32_t* const* planes, int64_t frames, int64_t offset) override;
    int64_t readFramesFloat(float* const* planes, int64_t frames, int64_t offset) override;
    bool isLossless() override;
    bool isCompressed() override;
    bool isVariableBitRate() override;
    uint64_t getBitRate() override;

protected:
    int64_t getStreamPosition() override;
    void seekStream(int64_t frame) override;

private:
    void readTags();
    int64_t readAlbumArtwork(void* buffer, int64_t size);
    std::string fileUrl() const;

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
    bool artworkInId3 = false;
};
