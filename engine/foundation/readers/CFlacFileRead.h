#pragma once
// Reader of FLAC files: decoded by JUCE's FLAC format (libFLAC underneath); Vorbis comments and the first
// PICTURE block are read with libFLAC's metadata interface by file name.
#include "engine/foundation/readers/CJuceAudioFileReadBase.h"

#include <cstdint>

class CFlacFileRead : public CJuceAudioFileReadBase
{
public:
    CFlacFileRead();
    ~CFlacFileRead() override;

    const char* getFormatName() override;
    /// The first PICTURE block of any type: a null buffer gives its size; a buffer of at least that size
    /// receives the data (result: the size); a smaller buffer receives nothing (result 0).
    int64_t readArtwork(void* buffer, int64_t size) override;
    juce::AudioFormat* createFormat() override;
    void readTags() override;
    bool isCompressed() override;
    bool isVariableBitRate() override;

protected:
    /// The stream info's 36-bit total sample count when it is known; the decoded length otherwise.
    int64_t correctedLength(int64_t readerLength) override;
};
