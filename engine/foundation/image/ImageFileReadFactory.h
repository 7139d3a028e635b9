#pragma once
// Picks the image reader for a path: the picture embedded in an audio file first, then a JPEG or PNG file.
#include <string>

class CImageFileReadBase;

/// An open image reader owned by the caller, or null.
CImageFileReadBase* createImageFileRead(const std::wstring& path);
