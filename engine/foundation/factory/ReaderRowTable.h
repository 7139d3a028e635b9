#pragma once
// The table walk shared by the reader factories: each row names a reader class and the lower-case extensions
// it is tried for; the first reader whose open succeeds is returned.
#include <cstddef>
#include <initializer_list>
#include <string>

class CAudioFileReadBase;

struct ReaderRow {
    CAudioFileReadBase* (*create)();
    std::initializer_list<const wchar_t*> extensions; // matched exactly, or contained (below)
    bool triedForEmptyExtension;
    bool matchesContained = false; // an extension containing one of the texts matches (asset URLs)
};

/// What an asset URL's extension (followed by its query) contains for the media-library item reader.
inline constexpr std::initializer_list<const wchar_t*> kMediaItemExtensions = {
    L"mp3", L"m4a", L"mp4", L"aac", L"wav", L"bwf", L"aif", L"aiff", L"flac", L"fla"};

template <class Reader> CAudioFileReadBase* makeReader()
{
    return new Reader();
}

/// Takes the path's extension (lower-cased), tries the matching rows in order and returns the first reader that
/// opens the path, or null. A path whose extension does not fit the 128-character extension buffer matches no
/// row, so the file is never touched.
CAudioFileReadBase* openFirstMatchingReader(const std::wstring& path, const ReaderRow* rows, size_t rowCount);
