#include "factory/PictureSourceFileReadFactory.h"

#include "input/CAudioFileReadBase.h"
#include "readers/CAExtAudioFileRead.h"
#include "readers/CAifcSowtFileRead.h"
#include "readers/CAiffFileRead.h"
#include "readers/CDsfFileRead.h"
#include "readers/CFlacFileRead.h"
#include "util/TextHelpers.h"

#include <cwchar>
#include <initializer_list>

namespace
{

// Extensions are held in a buffer of this many characters, terminator included.
constexpr size_t kExtensionBufferSize = 128;

struct PictureSourceRow {
    CAudioFileReadBase* (*create)();
    std::initializer_list<const wchar_t*> extensions; // matched exactly; every row is tried for no extension
};

template <class Reader> CAudioFileReadBase* make()
{
    return new Reader();
}

// The candidates in the order they are tried.
const PictureSourceRow kPictureSourceRows[] = {
    {&make<CAiffFileRead>, {L"aif", L"aiff"}}, {&make<CAifcSowtFileRead>, {L"aif", L"aiff"}},
    {&make<CDsfFileRead>, {L"dsf"}},           {&make<CAExtAudioFileRead>, {L"mp3", L"m4a", L"mp4", L"aac"}},
    {&make<CFlacFileRead>, {L"flac", L"fla"}},
};

bool rowMatches(const PictureSourceRow& row, const wchar_t* extension)
{
    if (extension[0] == 0)
        return true;
    for (const wchar_t* e : row.extensions)
        if (std::wcscmp(e, extension) == 0)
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

CAudioFileReadBase* createPictureSourceFileRead(const std::wstring& path)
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

    for (const PictureSourceRow& row : kPictureSourceRows) {
        if (!rowMatches(row, lower))
            continue;
        CAudioFileReadBase* reader = row.create();
        if (reader->open(path) == kOpenOk)
            return reader;
        delete reader;
    }
    return nullptr;
}
