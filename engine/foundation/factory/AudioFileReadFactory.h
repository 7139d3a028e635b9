#pragma once
// The factory of audio file readers: picks the reader classes whose extension rule matches the path and keeps
// the first that opens the file.
#include <string>

class CAudioFileReadBase;

/// A reader for the file at path, open and owned by the caller (destroy through the virtual destructor), or
/// null when the path is empty, its extension is not listed, or no candidate opens the file.
CAudioFileReadBase* createAudioFileRead(const std::wstring& path);
