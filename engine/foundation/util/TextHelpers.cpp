/*
 * Converts text between UTF-8, UTF-16 and wide strings and fixes up small text fields in
 * caller-owned buffers. The two pointer-advancing converters do the UTF-8 work: the decoder takes
 * a sequence's length from its lead byte, checks legality, then assembles the bits. The wrappers
 * near the end zero the destination, pass a target end one slot short and ignore the result code,
 * so the zero left in the last slot terminates the text even when it is cut. The strict wrappers
 * validate the whole input before writing text; the lenient ones keep what was converted before a
 * stop.
 */
#include "engine/foundation/util/TextHelpers.h"

#include <cstring>
#include <cwctype>
#include <vector>

namespace
{

constexpr uint32_t replacementChar = 0xFFFD;
constexpr uint32_t maxLegalCodePoint = 0x10FFFF;

bool isSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// Number of bytes that follow a UTF-8 lead byte, 0 for bytes that cannot lead. Five- and six-byte lead
// bytes report their nominal length so that they are refused as malformed, not as truncated.
int trailingBytes(uint8_t b)
{
    // Continuation bytes 0x80..0xBF land here too; isLegalUtf8 then refuses them, because a
    // one-byte sequence must be below 0x80.
    if (b < 0xC0)
        return 0;
    if (b < 0xE0)
        return 1;
    if (b < 0xF0)
        return 2;
    if (b < 0xF8)
        return 3;
    if (b < 0xFC)
        return 4;
    return 5;
}

// A legal UTF-8 sequence of length bytes: shortest form, no surrogates, nothing above U+10FFFF.
bool isLegalUtf8(const uint8_t* s, int length)
{
    const uint8_t lead = s[0];
    if (length == 1)
        return lead < 0x80;
    // Refused before a trailing byte is read, since no legal form is longer than four bytes.
    if (length > 4)
        return false;
    // Bytes three and four have one fixed range; the second is checked separately because its
    // lower and upper limits depend on the lead.
    for (int i = 2; i < length; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return false;
    const uint8_t second = s[1];
    if (second > 0xBF)
        return false;
    // These leads narrow the second byte. E0 9F BF would be 0x7FF, which fits two bytes; ED A0 80
    // would be the surrogate 0xD800; F0 8F BF BF would be 0xFFFF, which fits three bytes; F4 90 80
    // 80 would be 0x110000, above the limit.
    switch (lead) {
    case 0xE0:
        if (second < 0xA0)
            return false;
        break;
    case 0xED:
        if (second < 0x80 || second > 0x9F)
            return false;
        break;
    case 0xF0:
        if (second < 0x90)
            return false;
        break;
    case 0xF4:
        if (second < 0x80 || second > 0x8F)
            return false;
        break;
    default:
        if (second < 0x80)
            return false;
    }
    // C0 and C1 could encode just ASCII in overlong form, and F5 upwards would exceed U+10FFFF.
    return lead >= 0xC2 && lead <= 0xF4;
}

// Validates UTF-8 and counts its code points; false for any malformed or truncated sequence.
bool measureStrictUtf8(const uint8_t* s, size_t length, size_t& count)
{
    count = 0;
    size_t i = 0;
    while (i < length) {
        const int extra = trailingBytes(s[i]);
        // The length test must come first so that isLegalUtf8 does not read past the end. With E3
        // 81 as the last two bytes, extra is 2 and 2 bytes remain, so the sequence is refused.
        if (static_cast<size_t>(extra) >= length - i || !isLegalUtf8(s + i, extra + 1))
            return false;
        i += static_cast<size_t>(extra) + 1;
        ++count;
    }
    return true;
}

// Zeroes the whole buffer, which supplies the terminator the converters do not write. A null or
// zero-sized buffer is left alone, so callers may call this before their own argument checks.
void clearWide(wchar_t* wdst, size_t wdstSize)
{
    if (wdst != nullptr && wdstSize > 0)
        std::memset(wdst, 0, wdstSize * sizeof(wchar_t));
}

bool isPathSymbol(uint32_t c)
{
    switch (c) {
    case 0xFF02:
    case 0xFF03:
    case 0xFF0A:
    case 0xFF0C:
    case 0xFF0F:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF1C:
    case 0xFF1E:
    case 0xFF1F:
    case 0xFF20:
    case 0xFF3E:
    case 0xFF5C:
        return true;
    default:
        return false;
    }
}

} // namespace

// Works on local copies of the pointers and stores them back on every exit, so after a stop the
// source points at the first character not converted. No terminator is written.
ConversionResult convertUtf32ToUtf8(const wchar_t** sourceStart, const wchar_t* sourceEnd, char** targetStart,
                                    char* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const wchar_t* source = *sourceStart;
    char* target = *targetStart;
    while (source < sourceEnd) {
        uint32_t ch = static_cast<uint32_t>(*source++);
        if (flags == strictConversion && isSurrogate(ch)) {
            --source;
            result = sourceIllegal;
            break;
        }
        int bytesToWrite;
        if (ch < 0x80) {
            bytesToWrite = 1;
        } else if (ch < 0x800) {
            bytesToWrite = 2;
        } else if (ch < 0x10000) {
            bytesToWrite = 3;
        } else if (ch <= maxLegalCodePoint) {
            bytesToWrite = 4;
        } else {
            // The replacement U+FFFD itself takes three bytes. A negative wchar_t also arrives
            // here, as the cast to unsigned makes it very large.
            bytesToWrite = 3;
            ch = replacementChar;
            result = sourceIllegal;
        }
        // Checked for the whole character, so a sequence is never split. This result overwrites an
        // earlier sourceIllegal.
        if (targetEnd - target < bytesToWrite) {
            --source;
            result = targetExhausted;
            break;
        }
        auto* out = reinterpret_cast<uint8_t*>(target);
        // The lead byte carries the length mark and top bits, each further byte six bits. U+20AC
        // gives E2 82 AC.
        switch (bytesToWrite) {
        case 1:
            out[0] = static_cast<uint8_t>(ch);
            break;
        case 2:
            out[0] = static_cast<uint8_t>(0xC0 | (ch >> 6));
            out[1] = static_cast<uint8_t>(0x80 | (ch & 0x3F));
            break;
        case 3:
            out[0] = static_cast<uint8_t>(0xE0 | (ch >> 12));
            out[1] = static_cast<uint8_t>(0x80 | ((ch >> 6) & 0x3F));
            out[2] = static_cast<uint8_t>(0x80 | (ch & 0x3F));
            break;
        default:
            out[0] = static_cast<uint8_t>(0xF0 | (ch >> 18));
            out[1] = static_cast<uint8_t>(0x80 | ((ch >> 12) & 0x3F));
            out[2] = static_cast<uint8_t>(0x80 | ((ch >> 6) & 0x3F));
            out[3] = static_cast<uint8_t>(0x80 | (ch & 0x3F));
            break;
        }
        target += bytesToWrite;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// The source moves on only after its character is stored, so a stop leaves it on the lead byte of
// the sequence that was not converted.
ConversionResult convertUtf8ToUtf32(const char** sourceStart, const char* sourceEnd, wchar_t** targetStart,
                                    wchar_t* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const char* source = *sourceStart;
    wchar_t* target = *targetStart;
    while (source < sourceEnd) {
        const auto* s = reinterpret_cast<const uint8_t*>(source);
        const int extra = trailingBytes(s[0]);
        // Must precede isLegalUtf8, which reads all extra + 1 bytes.
        if (extra >= sourceEnd - source) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUtf8(s, extra + 1)) {
            result = sourceIllegal;
            break;
        }
        uint32_t ch;
        // Strips the marks and joins the payload bits: E2 82 AC gives 0x2000 | 0x80 | 0x2C =
        // 0x20AC.
        switch (extra) {
        case 0:
            ch = s[0];
            break;
        case 1:
            ch = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
            break;
        case 2:
            ch = ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
            break;
        default:
            ch = ((s[0] & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
            break;
        }
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        // Legal UTF-8 never decodes to a surrogate or above U+10FFFF; kept for the strict/lenient contract.
        if (isSurrogate(ch)) {
            if (flags == strictConversion) {
                result = sourceIllegal;
                break;
            }
            ch = replacementChar;
        } else if (ch > maxLegalCodePoint) {
            result = sourceIllegal;
            ch = replacementChar;
        }
        *target++ = static_cast<wchar_t>(ch);
        source += extra + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

size_t copyFixedString(char* dst, size_t dstSize, const char* src, size_t srcLength, int trim, int terminate,
                       char fillByte)
{
    if (dst == nullptr || dstSize == 0)
        return 0;
    std::memset(dst, static_cast<unsigned char>(fillByte), dstSize);
    // n is the room for text, and becomes the smaller of that room and srcLength, or 0 for a null
    // source.
    size_t n = terminate ? dstSize - 1 : dstSize;
    if (srcLength < n)
        n = srcLength;
    if (src == nullptr)
        n = 0;
    size_t i = 0;
    for (; i < n && src[i] != 0; ++i)
        dst[i] = src[i];
    // Once the source has ended at a zero byte, the rest of the n bytes become zero; fillByte
    // survives only beyond n. With dstSize 8, "AB", srcLength 2, a blank fill and no terminator or
    // trim, the result is AB plus six blanks and the return value is 8.
    for (; i < n; ++i)
        dst[i] = 0;
    if (terminate)
        dst[n] = 0;
    if (trim) {
        // Scans the first n bytes alone, so fill bytes after them are not trimmed. The decrement
        // inside the test keeps the unsigned index valid when n is 0.
        for (size_t k = n; k-- > 0;) {
            if (dst[k] != ' ')
                break;
            dst[k] = 0;
        }
    }
    // Without a terminator the text may fill the whole buffer.
    return strnlen(dst, dstSize);
}

// Bytes of dst after a copied zero keep their old values.
void copyFourCC(char* dst, const char* src)
{
    for (int i = 0; i < 4; ++i) {
        dst[i] = src[i];
        if (src[i] == 0)
            break;
    }
}

// A difference or a shared zero ends the loop, so strings shorter than four characters are not
// read past their terminators.
bool isFourCC(const char* a, const char* b)
{
    for (int i = 0; i < 4; ++i) {
        if (a[i] != b[i])
            return false;
        if (a[i] == 0)
            break;
    }
    return true;
}

bool hasNonPrintableChars(const char* text)
{
    if (text == nullptr)
        return false;
    for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p != 0; ++p)
        if (*p < 0x20 || *p > 0x7E)
            return true;
    return false;
}

size_t latin1ToWide(const char* text, wchar_t* wdst, size_t wdstSize)
{
    if (wdst == nullptr || wdstSize == 0)
        return 0;
    size_t n = 0;
    if (text != nullptr) {
        for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p != 0 && n + 1 < wdstSize; ++p) {
            const uint8_t b = *p;
            // Bytes 0x41 0x0A 0xE9 become 'A', '_' and U+00E9.
            wdst[n++] = (b <= 0x1F || (b >= 0x7F && b <= 0x9F)) ? L'_' : static_cast<wchar_t>(b);
        }
    }
    wdst[n] = 0;
    return n;
}

// Maps one character to one, so the length is unchanged, and each slot is read before it is
// written, which lets dst equal src.
size_t wideToLower(const wchar_t* src, wchar_t* dst)
{
    size_t n = 0;
    for (; src[n] != 0; ++n)
        dst[n] = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(src[n])));
    dst[n] = 0;
    return n;
}

// The first pass decides for the whole text, the second writes it. One character outside the
// accepted set, such as U+00E9, leaves even the full-width letters unchanged.
size_t normalizeFullWidth(const wchar_t* src, wchar_t* dst, bool keepPathSymbols)
{
    bool mappable = true;
    size_t length = 0;
    for (; src[length] != 0; ++length) {
        const auto c = static_cast<uint32_t>(src[length]);
        const bool ok =
            (c >= 0x20 && c <= 0x7E) || c == 0x2019 || c == 0x3000 || c == 0x301C || (c >= 0xFF01 && c <= 0xFF5E);
        if (!ok)
            mappable = false;
    }
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<uint32_t>(src[i]);
        uint32_t out = c;
        // Full-width forms lie 0xFEE0 above ASCII: U+FF21 becomes 0x41, 'A'. Path symbols that are
        // kept still count as mappable in the first pass.
        if (mappable) {
            if (c == 0x2019)
                out = '\'';
            else if (c == 0x301C)
                out = '~';
            else if (c == 0x3000)
                out = ' ';
            else if (c >= 0xFF01 && c <= 0xFF5E && !(keepPathSymbols && isPathSymbol(c)))
                out = c - 0xFEE0;
        }
        dst[i] = static_cast<wchar_t>(out);
    }
    dst[length] = 0;
    return length;
}

size_t swapBytes16(const uint16_t* src, uint16_t* dst, size_t count)
{
    // The cast drops the bits shifted above 16: 0x1234 becomes 0x3412.
    for (size_t i = 0; i < count; ++i)
        dst[i] = static_cast<uint16_t>((src[i] >> 8) | (src[i] << 8));
    return count;
}

size_t utf8ToWideViaNSString(const char* bytes, size_t byteCount, wchar_t* wdst, size_t wdstSize)
{
    (void)byteCount; // the text is null-terminated
    clearWide(wdst, wdstSize);
    if (bytes == nullptr || wdst == nullptr || wdstSize == 0)
        return 0;
    const auto* s = reinterpret_cast<const uint8_t*>(bytes);
    const size_t length = std::strlen(bytes);
    size_t count = 0;
    // Covers the full text, so an error beyond the part that fits also gives an empty result. The
    // count is not used.
    if (!measureStrictUtf8(s, length, count))
        return 0;
    // Valid input: decode the prefix that fits, leaving the last slot for the terminator.
    const char* source = bytes;
    wchar_t* target = wdst;
    convertUtf8ToUtf32(&source, bytes + length, &target, wdst + (wdstSize - 1), strictConversion);
    return static_cast<size_t>(target - wdst);
}

size_t utf16ToWideViaNSString(const uint16_t* units, size_t unitCount, wchar_t* wdst, size_t wdstSize)
{
    clearWide(wdst, wdstSize);
    if (units == nullptr || wdst == nullptr || wdstSize == 0)
        return 0;
    // First pass: every surrogate must be part of a proper pair.
    for (size_t i = 0; i < unitCount; ++i) {
        const uint16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= unitCount || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return 0;
            // Steps over the low half, which would otherwise be taken for an unpaired surrogate.
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return 0;
        }
    }
    size_t n = 0;
    for (size_t i = 0; i < unitCount && n + 1 < wdstSize; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // Reading units[i + 1] relies on the first pass having proved the pair. D83D DE00
            // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        }
        wdst[n++] = static_cast<wchar_t>(c);
    }
    // A zero unit inside the text ends it as a C string.
    return std::wcslen(wdst);
}

std::string wideToUtf8String(const std::wstring& text)
{
    // Four bytes per character is the worst case, so the target cannot run out; the extra byte is
    // the terminator. The result is built from a C string and therefore ends at a zero character
    // inside the text.
    std::vector<char> buffer(text.size() * 4 + 1, 0);
    const wchar_t* source = text.data();
    char* target = buffer.data();
    convertUtf32ToUtf8(&source, text.data() + text.size(), &target, buffer.data() + buffer.size() - 1,
                       lenientConversion);
    return std::string(buffer.data());
}

size_t wideToUtf8(const wchar_t* text, char* dst, size_t dstSize)
{
    if (dst == nullptr || dstSize == 0)
        return 0;
    std::memset(dst, 0, dstSize);
    if (text == nullptr)
        return 0;
    const wchar_t* source = text;
    char* target = dst;
    // With dstSize 4, "a" followed by U+20AC stores just "a": two bytes remain before the
    // terminator and the second character needs three.
    convertUtf32ToUtf8(&source, text + std::wcslen(text), &target, dst + (dstSize - 1), lenientConversion);
    return std::strlen(dst);
}

size_t utf8ToWide(const char* text, wchar_t* wdst, size_t wdstSize)
{
    clearWide(wdst, wdstSize);
    if (text == nullptr || wdst == nullptr || wdstSize == 0)
        return 0;
    const char* source = text;
    wchar_t* target = wdst;
    // A malformed sequence ends the text there and the characters before it are kept, unlike in
    // utf8ToWideViaNSString.
    convertUtf8ToUtf32(&source, text + std::strlen(text), &target, wdst + (wdstSize - 1), lenientConversion);
    return std::wcslen(wdst);
}
