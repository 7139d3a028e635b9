// Fuzzes the DSDIFF reader on arbitrary files, including its texts, comments and markers (see DsdReaderFuzz.h
// for the invariants every DSD reader keeps); markers lie inside the play range.
#include "engine/foundation/readers/CDsdiffFileRead.h"

#include "fuzz/DsdReaderFuzz.h"

#include <cstdint>

using namespace fuzzharness;

namespace
{

void checkMarkers(CDsdiffFileRead& r)
{
    for (int64_t m : r.getMarkerFrames())
        check(m >= 0 && m < r.getFrameCount());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring& path = writeInput("fuzz-dsdiff", data, size);
    return fuzzDsdReader<CDsdiffFileRead>(
        path, data, size,
        [](CDsdiffFileRead& r) {
            check(r.getArtworkSize() == 0);
            checkMarkers(r);
        },
        checkMarkers);
}
