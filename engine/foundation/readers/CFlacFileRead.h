#pragma once
// Reader of FLAC files: JUCE's FLAC format with our own frame reader (libFLAC's stream decoder, every frame
// checked against STREAMINFO); Vorbis comments and the first PICTURE block are read with libFLAC's metadata
// interface by file name.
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
    /// What the frame reader decoded of its last read.
    int64_t decodedFrameCount(int64_t asked) override;
};
