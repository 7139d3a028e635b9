/*
 * Answers questions about paths and file data: a name's extension, whether a volume is an optical
 * disc, whether bytes begin like a picture, and which similar name is still free. The volume test
 * asks the system through statfs, while the picture tests look only at the leading bytes in
 * memory. getGoodPath alternates between checking for existence and letting coreName count up the
 * number at the end of the name.
 */
#include "engine/foundation/util/PathHelpers.h"

#include "engine/foundation/util/TextHelpers.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <sys/statfs.h>
#include <vector>

namespace
{

constexpr long opticalIso9660Magic = 0x9660;
constexpr long opticalUdfMagic = 0x15013346;
constexpr int maxGoodPathAttempts = 10000;

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// True when something (a file, a folder, even a dangling link) exists at path.
bool somethingExistsAt(const std::string& path)
{
    // symlink_status looks at the link itself, not at its target, and the error code keeps a
    // failed lookup from throwing.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

} // namespace

size_t getPathExtension(const wchar_t* path, wchar_t* dst, size_t dstSize)
{
    if (dst == nullptr || dstSize == 0)
        return 0;
    // Set before the other checks, so each later early return leaves a terminated empty text.
    dst[0] = 0;
    if (path == nullptr)
        return 0;
    const size_t length = std::wcslen(path);
    size_t componentStart = 0;
    // Searching only behind the last slash keeps a folder's dot out: "/a.b/c" has no extension.
    for (size_t i = 0; i < length; ++i)
        if (path[i] == L'/')
            componentStart = i + 1;
    size_t dot = SIZE_MAX;
    for (size_t i = componentStart; i < length; ++i)
        if (path[i] == L'.')
            dot = i;
    if (dot == SIZE_MAX)
        return 0;
    const size_t extensionLength = length - dot - 1;
    // The extra one is the terminator, so "flac" needs a dstSize of 5.
    if (extensionLength + 1 > dstSize)
        return 0; // does not fit: the empty extension
    std::wmemcpy(dst, path + dot + 1, extensionLength);
    dst[extensionLength] = 0;
    return extensionLength;
}

bool isOpticalDiscVolume(const wchar_t* path)
{
    if (path == nullptr)
        return false;
    const size_t length = std::wcslen(path);
    // A UTF-8 character takes at most four bytes, plus one byte for the terminator.
    std::vector<char> utf8(length * 4 + 1, 0);
    wideToUtf8(path, utf8.data(), utf8.size());
    struct statfs info {
    };
    // A path that cannot be queried, for instance one that does not exist, counts as not optical.
    if (statfs(utf8.data(), &info) != 0)
        return false;
    // Linux reports the file-system type by magic number: ISO 9660 ("cd9660") and UDF ("udf").
    const long type = static_cast<long>(info.f_type);
    return type == opticalIso9660Magic || type == opticalUdfMagic;
}

bool isJpegData(const void* bytes, size_t size)
{
    if (bytes == nullptr || size < 10)
        return false;
    const auto* b = static_cast<const uint8_t*>(bytes);
    // FF D8 is the JPEG start-of-image marker. The next segment must be APP0 (E0) or APP1 (E1), so
    // JPEG data that goes on with another segment gives false.
    return b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && (b[3] == 0xE0 || b[3] == 0xE1);
}

bool isPngData(const void* bytes, size_t size)
{
    if (bytes == nullptr || size < 4)
        return false;
    const auto* b = static_cast<const uint8_t*>(bytes);
    return b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
}

std::string coreName(const std::string& name, long long& number)
{
    // Matches " - [0-9]+$": a run of digits at the end preceded by " - ".
    size_t digitsStart = name.size();
    while (digitsStart > 0 && isAsciiDigit(name[digitsStart - 1]))
        --digitsStart;
    // "song - 7" passes and yields "song" with 8, while "song7" or a bare "7" keeps its name and
    // gets 1.
    if (digitsStart == name.size() || digitsStart < 3 || name.compare(digitsStart - 3, 3, " - ") != 0) {
        number = 1;
        return name;
    }
    // The value saturates so that adding 1 cannot overflow.
    long long value = 0;
    for (size_t i = digitsStart; i < name.size(); ++i) {
        const int digit = name[i] - '0';
        // The limit is tested before multiplying, so the test itself cannot overflow.
        if (value > (LLONG_MAX - 1 - digit) / 10) {
            value = LLONG_MAX - 1;
            break;
        }
        value = value * 10 + digit;
    }
    number = value + 1;
    return name.substr(0, digitsStart - 3);
}

// If "a/x.wav" is taken, it tries "a/x - 1.wav", then "a/x - 2.wav". Nothing is created, so the
// name is free only as of the check.
std::string getGoodPath(const std::string& path)
{
    std::string candidate = path;
    for (int attempt = 0; attempt < maxGoodPathAttempts; ++attempt) {
        if (!somethingExistsAt(candidate))
            return candidate;

        std::string trimmed = candidate;
        // Without this, "a/b/" would have an empty file name; the size test keeps the root "/"
        // intact.
        while (trimmed.size() > 1 && trimmed.back() == '/')
            trimmed.pop_back();
        const size_t slash = trimmed.rfind('/');
        const std::string directory = slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
        const std::string fileName = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
        // A name's extension follows its last '.', unless that '.' leads the name or ends it.
        const size_t dot = fileName.rfind('.');
        const bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < fileName.size();
        const std::string stem = hasExtension ? fileName.substr(0, dot) : fileName;
        const std::string extension = hasExtension ? fileName.substr(dot + 1) : std::string();

        long long number = 1;
        const std::string core = coreName(stem, number);
        std::string next = directory + core + " - " + std::to_string(number);
        if (hasExtension)
            next += "." + extension;
        // At the cap coreName returns the same number again, so further rounds would only repeat
        // this name.
        if (next == candidate)
            break; // the number cannot count any higher
        candidate = next;
    }
    return std::string();
}
