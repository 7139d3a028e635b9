// Fuzzes the typed JSON of the user defaults file. Invariants: parsing never crashes or runs away, and every value
// that parses writes back to text that reads as the same value (NaN aside, which equals nothing).
#include "platform/foundation/PropertyValue.h"

#include "fuzz/ReaderFuzzHarness.h"

#include <cstdint>
#include <string>

using fuzzharness::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto value = platform::PropertyValue::fromJson(text);
    if (!value)
        return 0;
    const std::string written = value->toJson();
    const auto again = platform::PropertyValue::fromJson(written);
    check(again.has_value());
    if (written.find("\"nan\"") == std::string::npos)
        check(*again == *value);
    check(again->toJson() == written);
    return 0;
}
