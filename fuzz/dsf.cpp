// Fuzzes the DSF reader on arbitrary files, including its ID3v2 tag and picture (see DsdReaderFuzz.h for the
// invariants every DSD reader keeps); the artwork fits the file.
#include "engine/foundation/readers/CDsfFileRead.h"

#include "fuzz/DsdReaderFuzz.h"

#include <cstdint>
#include <vector>

using namespace fuzzharness;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring& path = writeInput("fuzz-dsf", data, size);
    return fuzzDsdReader<CDsfFileRead>(
        path, data, size,
        [size](CDsfFileRead& r) {
            const int64_t art = r.getArtworkSize();
            check(art >= 0 && static_cast<uint64_t>(art) <= size);
            if (art > 0) {
                std::vector<uint8_t> pic(static_cast<size_t>(art));
                check(r.readArtwork(pic.data(), art) <= art);
            }
        },
        [](CDsfFileRead&) {});
}
