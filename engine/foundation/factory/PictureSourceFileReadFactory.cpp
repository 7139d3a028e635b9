#include "factory/PictureSourceFileReadFactory.h"

#include "factory/ReaderRowTable.h"
#include "readers/CAExtAudioFileRead.h"
#include "readers/CAifcSowtFileRead.h"
#include "readers/CAiffFileRead.h"
#include "readers/CDsfFileRead.h"
#include "readers/CFlacFileRead.h"
#include "readers/CIOSMediaFileRead.h"

#include <iterator>

namespace
{

// The formats that can carry an embedded picture, in the order they are tried; every row is tried for a path
// without extension.
const ReaderRow kPictureSourceRows[] = {
    {&makeReader<CAiffFileRead>, {L"aif", L"aiff"}, true},
    {&makeReader<CAifcSowtFileRead>, {L"aif", L"aiff"}, true},
    {&makeReader<CDsfFileRead>, {L"dsf"}, true},
    {&makeReader<CAExtAudioFileRead>, {L"mp3", L"m4a", L"mp4", L"aac"}, true},
    {&makeReader<CIOSMediaFileRead>, kMediaItemExtensions, false, true},
    {&makeReader<CFlacFileRead>, {L"flac", L"fla"}, true},
};

} // namespace

CAudioFileReadBase* createPictureSourceFileRead(const std::wstring& path)
{
    return openFirstMatchingReader(path, kPictureSourceRows, std::size(kPictureSourceRows));
}
