#include "engine/foundation/factory/ReaderRowTable.h"

#include "engine/foundation/input/CAudioFileReadBase.h"
#include "engine/foundation/util/TextHelpers.h"

#include <cwchar>

namespace
{

// Extensions are held in a buffer of this many characters, terminator included.
constexpr size_t kExtensionBufferSize = 128;

bool rowMatches(const ReaderRow& row, const wchar_t* extension)
{
    if (extension[0] == 0)
        return row.triedForEmptyExtension;
    for (const wchar_t* e : row.extensions)
        if (row.matchesContained ? std::wcsstr(extension, e) != nullptr : std::wcscmp(e, extension) == 0)
            return true;
    return false;
}

// True when the last path component has an extension too long for the extension buffer.
bool hasOverlongExtension(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    const size_t dot = path.rfind(L'.');
    return dot != std::wstring::npos && dot >= nameStart && path.size() - dot - 1 >= kExtensionBufferSize;
}

} // namespace

CAudioFileReadBase* openFirstMatchingReader(const std::wstring& path, const ReaderRow* rows, size_t rowCount)
{
    if (path.empty())
        return nullptr;
    // An extension that does not fit the buffer is one that no row lists.
    if (hasOverlongExtension(path))
        return nullptr;
    wchar_t extension[kExtensionBufferSize] = {};
    getPathExtension(path.c_str(), extension, kExtensionBufferSize);
    wchar_t lower[kExtensionBufferSize] = {};
    wideToLower(extension, lower);

    for (size_t i = 0; i < rowCount; ++i) {
        if (!rowMatches(rows[i], lower))
            continue;
        CAudioFileReadBase* reader = rows[i].create();
        if (reader->open(path) == kOpenOk)
            return reader;
        delete reader;
    }
    return nullptr;
}
