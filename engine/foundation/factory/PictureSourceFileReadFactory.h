#pragma once
// The factory of readers for audio files that can carry an embedded picture (AIFF, AIFF-C, DSF, the
// system-decoded formats and FLAC).
#include <string>

class CAudioFileReadBase;

/// A reader for the file at path, open and owned by the caller, or null when the path is empty, its
/// extension is not one of the picture formats', or no candidate opens the file.
CAudioFileReadBase* createPictureSourceFileRead(const std::wstring& path);
