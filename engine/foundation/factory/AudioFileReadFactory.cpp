#include "engine/foundation/factory/AudioFileReadFactory.h"

#include "engine/foundation/factory/ReaderRowTable.h"
#include "engine/foundation/readers/CAExtAudioFileRead.h"
#include "engine/foundation/readers/CAifcSowtFileRead.h"
#include "engine/foundation/readers/CAiffFileRead.h"
#include "engine/foundation/readers/CBwfFileRead.h"
#include "engine/foundation/readers/CDsdiffFileRead.h"
#include "engine/foundation/readers/CDsfFileRead.h"
#include "engine/foundation/readers/CFlacFileRead.h"
#include "engine/foundation/readers/CIOSMediaFileRead.h"
#include "engine/foundation/readers/CWavFileRead.h"
#include "engine/foundation/readers/CWsdFileRead.h"

#include <iterator>

namespace
{

// The candidates in the order they are tried.
const ReaderRow kReaderRows[] = {
    {&makeReader<CBwfFileRead>, {L"wav", L"bwf"}, true},
    {&makeReader<CWavFileRead>, {L"wav"}, true},
    {&makeReader<CAiffFileRead>, {L"aif", L"aiff", L"aifc"}, true},
    {&makeReader<CAifcSowtFileRead>, {L"aif", L"aiff", L"aifc"}, true},
    {&makeReader<CDsfFileRead>, {L"dsf"}, true},
    {&makeReader<CWsdFileRead>, {L"wsd"}, true},
    {&makeReader<CDsdiffFileRead>, {L"dff"}, true},
    {&makeReader<CAExtAudioFileRead>, {L"mp3", L"m4a", L"mp4", L"aac"}, true},
    {&makeReader<CIOSMediaFileRead>, kMediaItemExtensions, false, true},
    {&makeReader<CFlacFileRead>, {L"flac", L"fla"}, true},
};

} // namespace

CAudioFileReadBase* createAudioFileRead(const std::wstring& path)
{
    return openFirstMatchingReader(path, kReaderRows, std::size(kReaderRows));
}
