#pragma once
// Reader of WSD files: a 2048-byte big-endian header with fixed text blocks, followed by 1-bit audio
// interleaved byte by byte across the channels (most significant bit first). Frames, positions and offsets
// are in bits. No markers, no artwork.
#include "engine/foundation/readers/CInterleavedDsdFileReadBase.h"
#include "engine/foundation/readers/CWsdFormat.h"

#include <cstdint>
#include <string>

class CWsdFileRead : public CInterleavedDsdFileReadBase, CWsdFormat
{
public:
    CWsdFileRead();
    ~CWsdFileRead() override;

    uint64_t readUInt(int n) override;
    AudioFileOpenResult open(const std::wstring& path) override;
    void close() override;
    const char* getFormatName() override;
    uint32_t getSampleRate() override;
    uint32_t getChannelCount() override;

private:
    void readTags();
};
