#pragma once
// Reader of Broadcast Wave files: a WAV reader that requires a "bext" chunk and takes its tags from it
// (description, originator, origination date and time, coding history) instead of "INFO".
#include "engine/foundation/readers/CBextChunk.h"
#include "engine/foundation/readers/CWavFileRead.h"

class CBwfFileRead : public CWavFileRead
{
public:
    CBwfFileRead();
    ~CBwfFileRead() override;

    AudioFileOpenResult open(const std::wstring& path) override;
    void close() override;
    const char* getFormatName() override;

    /// The "bext" record read at open (defaults when closed).
    const CBextChunk& getBextChunk() const { return bext; }

protected:
    void readTags() override;
    /// Reads the "bext" chunk into the record; false when the file has none.
    bool readBextChunk();

    CBextChunk bext;
};
