#pragma once
// Reader of media-library items: the path is the item's asset URL text, which the platform's audio file
// services open (the media library resolves it to the file in the Music folder). MP3, AAC, Apple Lossless,
// FLAC and linear PCM (named "WAV" or "AIFF" by the URL's extension) arrive as 32-bit signed integers, one
// plane per channel. Tags come from the information dictionary and the file's ID3 tags, artwork from the
// ID3v2 tag or the album-artwork property.
#include "engine/foundation/readers/CExtAudioFileReadBase.h"

#include <cstdint>
#include <string>

class CIOSMediaFileRead : public CExtAudioFileReadBase
{
public:
    CIOSMediaFileRead();
    ~CIOSMediaFileRead() override;

    /// 0 success; 2 the text is not a media-library asset URL, the item is unknown or cannot be opened or
    /// described, or a property cannot be read; 3 other than 1 or 2 channels, or another format.
    AudioFileOpenResult open(const std::wstring& path) override;
    void close() override;
    /// "MP3", "AAC", "ALAC", "FLAC", "WAV" or "AIFF"; empty before the first open, kept by close.
    const char* getFormatName() override;
    uint32_t getBitsPerSample() override;
    uint32_t getChannelCount() override;
    int64_t readArtwork(void* buffer, int64_t size) override;
    /// Apple Lossless, FLAC and linear PCM.
    bool isLossless() override;
    /// Every format but linear PCM.
    bool isCompressed() override;
    /// Apple Lossless, FLAC, or no nominal bit rate.
    bool isVariableBitRate() override;

protected:
    /// MP3, AAC, Apple Lossless, FLAC and linear PCM; sets the format's name.
    bool acceptFormat(const std::wstring& path) override;
    void readTags() override;

private:
    bool artworkInTag = false;
    std::string tagFile; // the item's file, for its ID3 tags
    const char* formatName = "";
};
