#include "factory/AudioFileReadFactory.h"

#include "input/CAudioFileReadBase.h"
#include "readers/CAExtAudioFileRead.h"
#include "readers/CAifcSowtFileRead.h"
#include "readers/CAiffFileRead.h"
#include "readers/CBwfFileRead.h"
#include "readers/CDsdiffFileRead.h"
#include "readers/CDsfFileRead.h"
#include "readers/CFlacFileRead.h"
#include "readers/CWavFileRead.h"
#include "readers/CWsdFileRead.h"
#include "util/TextHelpers.h"

#include <cwchar>
#include <initializer_list>

namespace
{

// Extensions are held in a buffer of this many characters, terminator included.
constexpr size_t kExtensionBufferSize = 128;

// One candidate reader class: how to make it and which (lower-case) extensions it is tried for.
struct ReaderRow {
    CAudioFileReadBase* (*create)();
    std::initializer_list<const wchar_t*> extensions; // matched exactly
    bool triedForEmptyExtension;
};

template <class Reader> CAudioFileReadBase* make()
{
    return new Reader();
}

// The candidates in the order they are tried.
const ReaderRow kReaderRows[] = {
    {&make<CBwfFileRead>, {L"wav", L"bwf"}, true},
    {&make<CWavFileRead>, {L"wav"}, true},
    {&make<CAiffFileRead>, {L"aif", L"aiff"}, true},
    {&make<CAifcSowtFileRead>, {L"aif", L"aiff"}, true},
    {&make<CDsfFileRead>, {L"dsf"}, true},
    {&make<CWsdFileRead>, {L"wsd"}, true},
    {&make<CDsdiffFileRead>, {L"dff"}, true},
    {&make<CAExtAudioFileRead>, {L"mp3", L"m4a", L"mp4", L"aac"}, true},
    {&make<CFlacFileRead>, {L"flac", L"fla"}, true},
};

bool rowMatches(const ReaderRow& row, const wchar_t* extension)
{
    if (extension[0] == 0)
        return row.triedForEmptyExtension;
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

CAudioFileReadBase* createAudioFileRead(const std::wstring& path)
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

    for (const ReaderRow& row : kReaderRows) {
        if (!rowMatches(row, lower))
            continue;
        CAudioFileReadBase* reader = row.create();
        if (reader->open(path) == kOpenOk)
            return reader;
        delete reader;
    }
    return nullptr;
}
