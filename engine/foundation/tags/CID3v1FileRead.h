#pragma once
// Reads the ID3v1 trailer from the last 128 bytes of a file.
#include "engine/foundation/file/CBinaryFile64.h"
#include "engine/foundation/tags/CID3v1.h"

#include <string>

class CID3v1FileRead : protected CBinaryFile64, public CID3v1
{
public:
    CID3v1FileRead();
    ~CID3v1FileRead() override;

    /// 0 when the file ends in an ID3v1 trailer (the file stays open); 2 when it cannot be opened; 4 when it
    /// has no trailer or fewer than 128 bytes (the file is closed and the record cleared).
    int read(const std::wstring& path);
};
