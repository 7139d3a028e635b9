#pragma once
// Reader of media-library items: the path is the item's asset URL text, which the platform's audio file
// services open (the media library resolves it to the file in the Music folder). MP3, AAC, Apple Lossless,
// FLAC and linear PCM (named "WAV" or "AIFF" by the URL's extension) arrive as 32-bit signed integers, one
// plane per channel. Tags come from the information dictionary and the file's ID3 tags, artwork from the
// ID3v2 tag or the album-artwork property. The decoder is touched only by the thread that holds the stream
// lock: seeks from other threads are applied by the next read.
#include "input/CPcmFileReadBase.h"

#include "audiofile/ExtAudioFile.h"

#include <atomic>
#include <cstdint>
#include <string>

class CIOSMediaFileRead : public CPcmFileReadBase
{
public:
    CIOSMediaFileRead();
    ~CIOSMediaFileRead() override;

    /// 0 success; 2 the text is not a media-library asset URL, the item is unknown or cannot be opened or
    /// described, or a property cannot be read; 3 other than 1 or 2 channels, or another format.
    int open(const std::wstring& path) override;
    void close() override;
    /// "MP3", "AAC", "ALAC", "FLAC", "WAV" or "AIFF"; empty before the first open, kept by close.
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
    /// Apple Lossless, FLAC and linear PCM.
    bool isLossless() override;
    /// Every format but linear PCM.
    bool isCompressed() override;
    /// Apple Lossless, FLAC, or no nominal bit rate.
    bool isVariableBitRate() override;
    /// The nominal bit rate, else the average over the item.
    uint64_t getBitRate() override;

protected:
    int64_t getStreamPosition() override;
    void seekStream(int64_t frame) override;

private:
    void readTags();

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
    bool artworkInTag = false;
    std::string tagFile; // the item's file, for its ID3 tags
    const char* formatName = "";
};
