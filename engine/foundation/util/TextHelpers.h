#pragma once
// Text helpers of the audio layer: UTF-8 / UTF-16 / UTF-32 conversion, 8-bit tag text, fixed-width fields,
// four-character codes and full-width normalisation.
//
// Wide strings are wchar_t (UTF-32 on Linux). Functions that write into a caller's buffer take its size
// (bytes for 8-bit text, characters for wide text), leave a terminated text and return its length.
#include <cstddef>
#include <cstdint>
#include <string>

enum ConversionResult {
    conversionOK = 0,    // conversion successful
    sourceExhausted = 1, // an incomplete UTF-8 sequence at the end of the source
    targetExhausted = 2, // the next character does not fit; the pointers stop before it
    sourceIllegal = 3    // an illegal sequence or code point
};

enum ConversionFlags { strictConversion = 0, lenientConversion = 1 };

/// UTF-32 to UTF-8. Both start pointers are advanced past what was converted. Code points above U+10FFFF
/// become U+FFFD (result sourceIllegal, conversion continues); surrogates stop with sourceIllegal when
/// strict and are encoded as three bytes when lenient.
ConversionResult convertUtf32ToUtf8(const wchar_t** sourceStart, const wchar_t* sourceEnd, char** targetStart,
                                    char* targetEnd, ConversionFlags flags);
/// UTF-8 to UTF-32. Malformed sequences (including five- and six-byte forms) stop with sourceIllegal.
ConversionResult convertUtf8ToUtf32(const char** sourceStart, const char* sourceEnd, wchar_t** targetStart,
                                    wchar_t* targetEnd, ConversionFlags flags);

/// Fills dst with fillByte, copies at most srcLength bytes of src (stopping at a zero byte), leaving room for
/// a terminator when terminate is set; trim turns trailing blanks into zero bytes. Returns the text length
/// (never more than dstSize).
size_t copyFixedString(char* dst, size_t dstSize, const char* src, size_t srcLength, int trim, int terminate,
                       char fillByte);
/// Copies 4 characters, stopping early at a zero byte (no terminator is added).
void copyFourCC(char* dst, const char* src);
/// True when the first 4 characters are equal (a zero byte ends the comparison early).
bool isFourCC(const char* a, const char* b);
/// True when a byte before the terminator lies outside 0x20..0x7E.
bool hasNonPrintableChars(const char* text);
/// Bytes to code points of the same value; 0x01..0x1F and 0x7F..0x9F become '_'.
size_t latin1ToWide(const char* text, wchar_t* wdst, size_t wdstSize);
/// Lower-cases with the C library's mapping for the current locale; dst holds at least wcslen(src) + 1.
size_t wideToLower(const wchar_t* src, wchar_t* dst);
/// Maps full-width ASCII forms (and U+2019, U+3000, U+301C) to ASCII when the text has nothing else outside
/// printable ASCII; otherwise copies it unchanged. keepPathSymbols keeps the full-width forms of
/// " # * , / : ; < > ? @ ^ |. dst holds at least wcslen(src) + 1.
size_t normalizeFullWidth(const wchar_t* src, wchar_t* dst, bool keepPathSymbols);
/// Swaps the bytes of count 16-bit units (in place allowed).
size_t swapBytes16(const uint16_t* src, uint16_t* dst, size_t count);

/// Strict UTF-8 (null-terminated; byteCount is ignored) to wide text, at most wdstSize - 1 characters.
/// Invalid UTF-8 or a null text leaves wdst empty.
size_t utf8ToWideViaNSString(const char* bytes, size_t byteCount, wchar_t* wdst, size_t wdstSize);
/// Strict UTF-16 in machine byte order to wide text, at most wdstSize - 1 characters. Invalid UTF-16
/// (an unpaired surrogate) or null units leave wdst empty.
size_t utf16ToWideViaNSString(const uint16_t* units, size_t unitCount, wchar_t* wdst, size_t wdstSize);

/// Lenient UTF-8 encoding of a wide string.
std::string wideToUtf8String(const std::wstring& text);
/// Lenient conversion into dst, at most dstSize - 1 bytes, whole characters only.
size_t wideToUtf8(const wchar_t* text, char* dst, size_t dstSize);
/// Lenient conversion into wdst, at most wdstSize - 1 characters.
size_t utf8ToWide(const char* text, wchar_t* wdst, size_t wdstSize);

// Path, data and formatting helpers belong with these.
#include "engine/foundation/util/FormatHelpers.h"
#include "engine/foundation/util/PathHelpers.h"
