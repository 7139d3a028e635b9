// Fuzzes the WSD reader on arbitrary files, including its text blocks (see DsdReaderFuzz.h for the invariants
// every DSD reader keeps); there are no markers.
#include "engine/foundation/readers/CWsdFileRead.h"

#include "fuzz/DsdReaderFuzz.h"

#include <cstdint>

using namespace fuzzharness;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring& path = writeInput("fuzz-wsd", data, size);
    return fuzzDsdReader<CWsdFileRead>(
        path, data, size,
        [](CWsdFileRead& r) {
            check(r.getArtworkSize() == 0);
            check(r.getMarkerFrames().empty());
        },
        [](CWsdFileRead&) {});
}
