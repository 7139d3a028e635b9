#pragma once
// The table walk shared by the reader factories: each row names a reader class and the lower-case extensions
// it is tried for; the first reader whose open succeeds is returned.
#include <cstddef>
#include <initializer_list>
#include <string>

class CAudioFileReadBase;

struct ReaderRow {
    CAudioFileReadBase* (*create)();
    std::initializer_list<const wchar_t*> extensions; // matched exactly
    bool triedForEmptyExtension;
};

template <class Reader> CAudioFileReadBase* makeReader()
{
    return new Reader();
}

/// Takes the path's extension (lower-cased), tries the matching rows in order and returns the first reader that
/// opens the path, or null. A path whose extension does not fit the 128-character extension buffer matches no
/// row, so the file is never touched.
CAudioFileReadBase* openFirstMatchingReader(const std::wstring& path, const ReaderRow* rows, size_t rowCount);
