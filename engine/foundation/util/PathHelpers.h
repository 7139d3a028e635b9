#pragma once
// Path and data helpers: file-name extension, optical-disc volumes, picture signatures and free file names.
#include <cstddef>
#include <cstdint>
#include <string>

/// Copies the text after the last '.' of the last path component into dst (dstSize characters) and returns
/// its length. No '.' in the component, an empty path, or an extension that does not fit with its
/// terminator gives the empty text. A leading '.' counts (".wav" gives "wav").
size_t getPathExtension(const wchar_t* path, wchar_t* dst, size_t dstSize);

/// True when the volume holding path is an optical disc file system ("cd9660", "cdfs", "cddafs", "udf").
bool isOpticalDiscVolume(const wchar_t* path);

/// size >= 10 and the bytes begin FF D8 FF E0 or FF D8 FF E1.
bool isJpegData(const void* bytes, size_t size);
/// size >= 4 and bytes 1 to 3 are "PNG".
bool isPngData(const void* bytes, size_t size);

/// path itself when nothing exists there, else the first free "<dir>/<core> - <n>.<ext>". Gives the empty
/// string when no free name is found within a bounded number of attempts.
std::string getGoodPath(const std::string& path);
/// name without a trailing " - <digits>", with number set to those digits' value plus 1; otherwise the
/// name unchanged and number 1. Values too large to count up are capped.
std::string coreName(const std::string& name, long long& number);
