#include "factory/AudioFileReadFactory.h"

#include "factory/ReaderRowTable.h"
#include "readers/CAExtAudioFileRead.h"
#include "readers/CAifcSowtFileRead.h"
#include "readers/CAiffFileRead.h"
#include "readers/CBwfFileRead.h"
#include "readers/CDsdiffFileRead.h"
#include "readers/CDsfFileRead.h"
#include "readers/CFlacFileRead.h"
#include "readers/CIOSMediaFileRead.h"
#include "readers/CWavFileRead.h"
#include "readers/CWsdFileRead.h"

#include <iterator>

namespace
{

// The candidates in the order they are tried.
const ReaderRow kReaderRows[] = {
    {&makeReader<CBwfFileRead>, {L"wav", L"bwf"}, true},
    {&makeReader<CWavFileRead>, {L"wav"}, true},
    {&makeReader<CAiffFileRead>, {L"aif", L"aiff"}, true},
    {&makeReader<CAifcSowtFileRead>, {L"aif", L"aiff"}, true},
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
