#pragma once
// Reader of the compressed files the system decodes: MP3, AAC and Apple Lossless (MP3, M4A, MP4 and AAC
// files). Samples arrive as 32-bit signed integers, one plane per channel, decoded straight into the
// caller's planes. Tags come from the information dictionary, the file's iTunes metadata, and an ID3v2 or
// ID3v1 tag; artwork from the ID3v2 tag or the album-artwork property.
#include "engine/foundation/readers/CExtAudioFileReadBase.h"

#include <cstdint>
#include <string>

class CAExtAudioFileRead : public CExtAudioFileReadBase
{
public:
    CAExtAudioFileRead();
    ~CAExtAudioFileRead() override;

    /// 0 success; 2 the file cannot be opened or described, or a property cannot be read; 3 other than 1 or 2
    /// channels, or a format other than MP3, AAC and ALAC.
    AudioFileOpenResult open(const std::wstring& path) override;
    void close() override;
    const char* getFormatName() override;
    uint32_t getBitsPerSample() override;
    uint32_t getChannelCount() override;
    int64_t readArtwork(void* buffer, int64_t size) override;
    bool isLossless() override;
    bool isCompressed() override;
    bool isVariableBitRate() override;

protected:
    /// MP3, AAC and Apple Lossless.
    bool acceptFormat(const std::wstring& path) override;
    void readTags() override;

private:
    int64_t readAlbumArtwork(void* buffer, int64_t size);
    std::string fileUrl() const;

    bool artworkInId3 = false;
};
