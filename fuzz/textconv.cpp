// Fuzzes the text converters: UTF-8, UTF-16 and UTF-32 in both directions, into buffers of every size.
// Invariants: nothing is written past a buffer, results stay terminated, and valid UTF-8 survives a round trip.
#include "engine/foundation/util/PathHelpers.h"
#include "engine/foundation/util/TextHelpers.h"

#include "fuzz/ReaderFuzzHarness.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

using fuzzharness::check;

namespace
{

// Each output buffer is one element longer than the size the converter is told, so a changed last
// element shows a write past the end. This value lies above 0x10FFFF, so no valid code point can
// be mistaken for it.
constexpr wchar_t guardWide = static_cast<wchar_t>(0x5A5A5A5A);
constexpr char guardByte = static_cast<char>(0xA5);

// The text must hold no NUL: one converter gets its length and another reads to the terminator,
// and the caller cuts it to make both agree.
void fuzzUtf8(const std::string& text, size_t size)
{
    // Strict decoding, then re-encoding, gives the input back.
    std::vector<wchar_t> wide(size + 1, guardWide);
    const size_t n = utf8ToWideViaNSString(text.c_str(), text.size(), wide.data(), size);
    check(wide[size] == guardWide);
    if (size > 0) {
        // The size counts the terminator, so n stays below it; with size 0 there is no room even
        // for that, and only the guard is checked.
        check(n < size && wide[n] == 0 && std::wcslen(wide.data()) == n);
        // A result that fills the buffer may have been cut short, so it is not compared: with size
        // 5, n = 3 is compared and n = 4 is not.
        if (n > 0 && n + 1 < size) {
            const std::string back = wideToUtf8String(std::wstring(wide.data(), n));
            check(back == text);
        }
    }

    std::vector<wchar_t> lenient(size + 1, guardWide);
    const size_t m = utf8ToWide(text.c_str(), lenient.data(), size);
    check(lenient[size] == guardWide);
    if (size > 0)
        check(m < size && lenient[m] == 0);

    // The low-level converter never moves past either end.
    std::vector<wchar_t> target(size);
    for (auto flags : {strictConversion, lenientConversion}) {
        const char* src = text.data();
        wchar_t* dst = target.data();
        const ConversionResult r =
            convertUtf8ToUtf32(&src, text.data() + text.size(), &dst, target.data() + target.size(), flags);
        check(src >= text.data() && src <= text.data() + text.size());
        check(dst >= target.data() && dst <= target.data() + target.size());
        check(r >= conversionOK && r <= sourceIllegal);
        // Whatever the result code, the units written before dst must be code points outside the
        // surrogate range, in lenient mode too.
        for (wchar_t* p = target.data(); p < dst; ++p)
            check(*p >= 0 && *p <= 0x10FFFF && !(*p >= 0xD800 && *p <= 0xDFFF));
    }
}

// The input may hold NULs and values that are no code points. Calls given c_str() alone see it up
// to the first NUL, the others see all of it.
void fuzzWide(const std::wstring& wide, size_t size)
{
    std::vector<char> out(size + 1, guardByte);
    const size_t n = wideToUtf8(wide.c_str(), out.data(), size);
    check(out[size] == guardByte);
    if (size > 0)
        check(n < size && out[n] == 0 && std::strlen(out.data()) == n);

    std::vector<char> target(size);
    for (auto flags : {strictConversion, lenientConversion}) {
        const wchar_t* src = wide.data();
        char* dst = target.data();
        // The result is ignored because arbitrary input may be refused; only the pointers must
        // stay in bounds.
        convertUtf32ToUtf8(&src, wide.data() + wide.size(), &dst, target.data() + target.size(), flags);
        check(src >= wide.data() && src <= wide.data() + wide.size());
        check(dst >= target.data() && dst <= target.data() + target.size());
    }

    const std::string utf8 = wideToUtf8String(wide);
    check(utf8.size() <= wide.size() * 4);

    std::vector<wchar_t> ext(size + 1, guardWide);
    const size_t e = getPathExtension(wide.c_str(), ext.data(), size);
    check(ext[size] == guardWide);
    if (size > 0)
        check(e < size && ext[e] == 0);

    // Room for the longest text, its terminator and one guard. With a NUL at index 2 of 5, k must
    // be 2, element 2 zero and element 3 untouched.
    std::vector<wchar_t> normalized(wide.size() + 2, guardWide);
    const std::wstring terminated(wide.c_str());
    const size_t k = normalizeFullWidth(terminated.c_str(), normalized.data(), (size & 1) != 0);
    check(k == terminated.size() && normalized[k] == 0 && normalized[k + 1] == guardWide);
}

void fuzzUtf16(const uint8_t* data, size_t bytes, size_t size)
{
    // An odd last byte is dropped: 7 bytes give 3 units. Copying avoids reading 16-bit units from
    // an unaligned address.
    std::vector<uint16_t> units(bytes / 2);
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * 2);
    std::vector<wchar_t> out(size + 1, guardWide);
    const size_t n = utf16ToWideViaNSString(units.data(), units.size(), out.data(), size);
    check(out[size] == guardWide);
    if (size > 0)
        check(n < size && out[n] == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the destination buffer size; the rest is the text.
    const size_t bufferSize = data[0] % 40;
    ++data;
    --size;

    std::string text(reinterpret_cast<const char*>(data), size);
    fuzzUtf8(std::string(text.c_str()), bufferSize);

    std::wstring wide(size / sizeof(wchar_t), L'\0');
    if (!wide.empty())
        std::memcpy(wide.data(), data, wide.size() * sizeof(wchar_t));
    fuzzWide(wide, bufferSize);

    fuzzUtf16(data, size, bufferSize);

    std::vector<wchar_t> latin(bufferSize + 1, guardWide);
    latin1ToWide(text.c_str(), latin.data(), bufferSize);
    check(latin[bufferSize] == guardWide);

    std::vector<char> fixed(bufferSize + 1, guardByte);
    // The buffer size also supplies the options: 38 gives 0 for its lowest bit and 1 for the next.
    // Here f may equal the size, so no terminator is demanded.
    const size_t f = copyFixedString(fixed.data(), bufferSize, data ? reinterpret_cast<const char*>(data) : "", size,
                                     bufferSize & 1, (bufferSize >> 1) & 1, static_cast<char>(bufferSize));
    check(fixed[bufferSize] == guardByte && f <= bufferSize);
    return 0;
}
