#include "engine/foundation/factory/PictureSourceFileReadFactory.h"

#include "engine/foundation/factory/ReaderRowTable.h"
#include "engine/foundation/readers/CAExtAudioFileRead.h"
#include "engine/foundation/readers/CAifcSowtFileRead.h"
#include "engine/foundation/readers/CAiffFileRead.h"
#include "engine/foundation/readers/CDsfFileRead.h"
#include "engine/foundation/readers/CFlacFileRead.h"
#include "engine/foundation/readers/CIOSMediaFileRead.h"

#include <iterator>

namespace
{

// The formats that can carry an embedded picture, in the order they are tried; every row is tried for a path
// without extension.
const ReaderRow kPictureSourceRows[] = {
    {&makeReader<CAiffFileRead>, {L"aif", L"aiff", L"aifc"}, true},
    {&makeReader<CAifcSowtFileRead>, {L"aif", L"aiff", L"aifc"}, true},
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
