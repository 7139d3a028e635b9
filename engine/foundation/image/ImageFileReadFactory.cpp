#include "engine/foundation/image/ImageFileReadFactory.h"

#include "engine/foundation/image/CAudioFileAttachedPictureRead.h"
#include "engine/foundation/image/CJpegFileRead.h"
#include "engine/foundation/image/CPngFileRead.h"
#include "engine/foundation/util/TextHelpers.h"

#include <cwchar>
#include <memory>

namespace
{

// Extensions are held in a buffer of this many characters, terminator included.
constexpr size_t kExtensionBufferSize = 128;

template <class Reader> CImageFileReadBase* tryOpen(const std::wstring& path)
{
    auto reader = std::make_unique<Reader>();
    if (reader->open(path) == 0)
        return reader.release();
    return nullptr;
}

} // namespace

CImageFileReadBase* createImageFileRead(const std::wstring& path)
{
    if (CImageFileReadBase* picture = tryOpen<CAudioFileAttachedPictureRead>(path))
        return picture;

    // An extension too long for the buffer comes back empty from getPathExtension; such a path is not an
    // image name, so it is refused rather than tried as one without extension.
    wchar_t extension[kExtensionBufferSize] = {};
    const size_t length = getPathExtension(path.c_str(), extension, kExtensionBufferSize);
    if (length == 0) {
        const size_t slash = path.rfind(L'/');
        const size_t dot = path.rfind(L'.');
        if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash) && dot + 1 < path.size())
            return nullptr;
    }
    wchar_t lower[kExtensionBufferSize] = {};
    wideToLower(extension, lower);

    const bool empty = lower[0] == 0;
    if (empty || std::wcscmp(lower, L"jpg") == 0 || std::wcscmp(lower, L"jpeg") == 0)
        if (CImageFileReadBase* jpeg = tryOpen<CJpegFileRead>(path))
            return jpeg;
    if (empty || std::wcscmp(lower, L"png") == 0)
        if (CImageFileReadBase* png = tryOpen<CPngFileRead>(path))
            return png;
    return nullptr;
}
