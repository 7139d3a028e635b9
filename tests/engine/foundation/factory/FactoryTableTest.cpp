// The reader factories: each row's extension rule, fall-through to later rows, and paths that give null
// without the file being opened.
#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/factory/PictureSourceFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "engine/foundation/readers/CAExtAudioFileRead.h"
#include "engine/foundation/readers/CAifcSowtFileRead.h"
#include "engine/foundation/readers/CAiffFileRead.h"
#include "engine/foundation/readers/CBwfFileRead.h"
#include "engine/foundation/readers/CDsdiffFileRead.h"
#include "engine/foundation/readers/CDsfFileRead.h"
#include "engine/foundation/readers/CFlacFileRead.h"
#include "engine/foundation/readers/CWavFileRead.h"
#include "engine/foundation/readers/CWsdFileRead.h"

#include "tests/support/AiffWriter.h"
#include "tests/support/DsdiffWriter.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"
#include "tests/support/WsdWriter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

using namespace testsupport;

namespace
{

std::wstring wide(const std::filesystem::path& path)
{
    return juce::String::fromUTF8(path.c_str()).toWideCharPointer();
}

std::string quoted(const std::filesystem::path& p)
{
    return "'" + p.string() + "'";
}

// Tells whether anyone opened a file while it was watched.
class OpenWatch
{
public:
    explicit OpenWatch(const std::filesystem::path& path)
    {
        fd = inotify_init1(IN_NONBLOCK);
        if (fd >= 0)
            wd = inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool ready() const { return fd >= 0 && wd >= 0; }
    bool opened() const
    {
        alignas(inotify_event) char buffer[4096];
        return ::read(fd, buffer, sizeof buffer) > 0;
    }

private:
    int fd = -1;
    int wd = -1;
};

enum class Kind { None, Bwf, Wav, Aiff, AifcSowt, Dsf, Wsd, Dsdiff, System, Flac, Other };

Kind kindOf(CAudioFileReadBase* r)
{
    if (r == nullptr)
        return Kind::None;
    const std::type_index t(typeid(*r));
    if (t == typeid(CBwfFileRead))
        return Kind::Bwf;
    if (t == typeid(CWavFileRead))
        return Kind::Wav;
    if (t == typeid(CAiffFileRead))
        return Kind::Aiff;
    if (t == typeid(CAifcSowtFileRead))
        return Kind::AifcSowt;
    if (t == typeid(CDsfFileRead))
        return Kind::Dsf;
    if (t == typeid(CWsdFileRead))
        return Kind::Wsd;
    if (t == typeid(CDsdiffFileRead))
        return Kind::Dsdiff;
    if (t == typeid(CAExtAudioFileRead))
        return Kind::System;
    if (t == typeid(CFlacFileRead))
        return Kind::Flac;
    return Kind::Other;
}

const char* nameOf(Kind k)
{
    static const char* const names[] = {"null", "BWF",    "WAV",    "AIFF", "AIFF-C sowt", "DSF",
                                        "WSD",  "DSDIFF", "system", "FLAC", "other"};
    return names[static_cast<int>(k)];
}

enum class Content { Wav, Bwf, Aiff, Sowt, Dsf, Dsdiff, Wsd, Flac, Mp3, Text };

// One file of each kind of content, written once for the whole suite.
class FactoryTable : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir();
        const Bytes pcm = packPcmLE(std::vector<int32_t>(400, 1000), 16);
        ASSERT_TRUE(RiffWriter().chunk("fmt ", makeFmtChunkData({})).chunk("data", pcm).write(source(Content::Wav)));
        BextFields bext;
        bext.description = "bext";
        ASSERT_TRUE(RiffWriter()
                        .chunk("bext", makeBextChunkData(bext))
                        .chunk("fmt ", makeFmtChunkData({}))
                        .chunk("data", pcm)
                        .write(source(Content::Bwf)));
        AiffComm comm;
        comm.frames = 100;
        ASSERT_TRUE(IffWriter("AIFF")
                        .chunk("COMM", makeCommChunkData(comm))
                        .chunk("SSND", makeSsndChunkData(Bytes(400, 0x20)))
                        .write(source(Content::Aiff)));
        comm.compression = "sowt";
        ASSERT_TRUE(IffWriter("AIFC")
                        .chunk("COMM", makeCommChunkData(comm))
                        .chunk("SSND", makeSsndChunkData(Bytes(400, 0x20)))
                        .write(source(Content::Sowt)));
        DsfSpec dsf;
        dsf.sampleCount = 8000;
        dsf.dsd = {Bytes(1000, 0x55), Bytes(1000, 0x55)};
        ASSERT_TRUE(writeDsf(source(Content::Dsf), dsf));
        DsdiffSpec dff;
        dff.dsd = {Bytes(1000, 0x55), Bytes(1000, 0x55)};
        ASSERT_TRUE(writeDsdiff(source(Content::Dsdiff), dff));
        WsdSpec wsd;
        wsd.dsd = {Bytes(1000, 0x55), Bytes(1000, 0x55)};
        ASSERT_TRUE(writeWsd(source(Content::Wsd), wsd));
        ASSERT_EQ(runCommand("flac --totally-silent -f -o " + quoted(source(Content::Flac)) + " " +
                             quoted(source(Content::Wav))),
                  0);
        const auto longWav = dir->file("long-source.wav");
        ASSERT_TRUE(RiffWriter()
                        .chunk("fmt ", makeFmtChunkData({}))
                        .chunk("data", packPcmLE(std::vector<int32_t>(44100, 0), 16))
                        .write(longWav));
        ASSERT_EQ(runCommand("lame --quiet " + quoted(longWav) + " " + quoted(source(Content::Mp3))), 0);
        const std::string text = "just some text, not audio at all";
        ASSERT_TRUE(writeFile(source(Content::Text), text.data(), text.size()));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static std::filesystem::path source(Content c) { return dir->file("source" + std::to_string(static_cast<int>(c))); }

    // A copy of the content under a new name.
    static std::filesystem::path named(Content c, const std::string& name)
    {
        const auto path = dir->path() / name;
        std::filesystem::copy_file(source(c), path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }

    static TempDir* dir;
};

TempDir* FactoryTable::dir = nullptr;

struct Row {
    Content content;
    const char* name;
    Kind audio;   // what createAudioFileRead makes
    Kind picture; // what createPictureSourceFileRead makes
};

TEST_F(FactoryTable, ExtensionRulesAndFallThrough)
{
    const Row rows[] = {
        // WAV and BWF: the broadcast reader first, the plain reader when there is no broadcast chunk.
        {Content::Bwf, "Song.WAV", Kind::Bwf, Kind::None},
        {Content::Wav, "Song.WAV", Kind::Wav, Kind::None},
        {Content::Bwf, "a.bwf", Kind::Bwf, Kind::None},
        {Content::Wav, "a.bwf", Kind::None, Kind::None}, // only the broadcast reader takes bwf
        {Content::Wav, "a", Kind::Wav, Kind::None},
        {Content::Bwf, "b", Kind::Bwf, Kind::None},
        // AIFF: an AIFF-C file falls through to the second AIFF row.
        {Content::Aiff, "a.aif", Kind::Aiff, Kind::Aiff},
        {Content::Sowt, "a.aiff", Kind::AifcSowt, Kind::AifcSowt},
        {Content::Aiff, "A.AIFF", Kind::Aiff, Kind::Aiff},
        {Content::Sowt, "c", Kind::AifcSowt, Kind::AifcSowt},
        {Content::Sowt, "c.aifc", Kind::AifcSowt, Kind::AifcSowt},
        {Content::Aiff, "a.AIFC", Kind::Aiff, Kind::Aiff},
        {Content::Wav, "w.aifc", Kind::None, Kind::None},
        // DSD formats, by extension and without one.
        {Content::Dsf, "a.dsf", Kind::Dsf, Kind::Dsf},
        {Content::Dsf, "d", Kind::Dsf, Kind::Dsf},
        {Content::Wsd, "a.wsd", Kind::Wsd, Kind::None},
        {Content::Wsd, "w", Kind::Wsd, Kind::None},
        {Content::Dsdiff, "a.dff", Kind::Dsdiff, Kind::None},
        {Content::Dsdiff, "f", Kind::Dsdiff, Kind::None},
        {Content::Dsf, "a.dff", Kind::None, Kind::None}, // named for another reader
        // System-decoded and FLAC.
        {Content::Mp3, "a.mp3", Kind::System, Kind::System},
        {Content::Mp3, "m", Kind::System, Kind::System},
        {Content::Flac, "a.flac", Kind::Flac, Kind::Flac},
        {Content::Flac, "a.FLA", Kind::Flac, Kind::Flac},
        {Content::Flac, "g", Kind::Flac, Kind::Flac},
        {Content::Flac, "flac-as.wav", Kind::None, Kind::None},
        {Content::Flac, "a.mp3", Kind::None, Kind::None},
        // Nothing opens text; unknown extensions give null.
        {Content::Text, "t", Kind::None, Kind::None},
        {Content::Wav, "a.ogg", Kind::None, Kind::None},
        {Content::Flac, "a.ogg", Kind::None, Kind::None},
    };
    for (const Row& row : rows) {
        const auto path = named(row.content, row.name);
        std::unique_ptr<CAudioFileReadBase> audio(createAudioFileRead(wide(path)));
        EXPECT_EQ(kindOf(audio.get()), row.audio)
            << row.name << " (content " << static_cast<int>(row.content) << ") gave " << nameOf(kindOf(audio.get()));
        if (audio) {
            EXPECT_GT(audio->getFrameCount(), 0) << row.name;
        }
        std::unique_ptr<CAudioFileReadBase> picture(createPictureSourceFileRead(wide(path)));
        EXPECT_EQ(kindOf(picture.get()), row.picture)
            << row.name << " picture source gave " << nameOf(kindOf(picture.get()));
        std::filesystem::remove(path);
    }
}

TEST_F(FactoryTable, EmptyPathGivesNull)
{
    EXPECT_EQ(createAudioFileRead(L""), nullptr);
    EXPECT_EQ(createPictureSourceFileRead(L""), nullptr);
}

TEST_F(FactoryTable, UnlistedExtensionsGiveNullWithoutTouchingFile)
{
    const std::string names[] = {
        "x.ogg",
        "x.m4a?id=42", // media-library address text: not a file reader's extension
        "x.wav2",
        "x." + std::string(127, 'w'), // fits the extension buffer, listed nowhere
        "x." + std::string(128, 'w'), // does not fit the buffer
        "x.wav" + std::string(125, 'x'),
    };
    for (const std::string& name : names) {
        const auto path = named(Content::Wav, name);
        OpenWatch watch(path);
        ASSERT_TRUE(watch.ready());
        EXPECT_EQ(createAudioFileRead(wide(path)), nullptr) << name.size();
        EXPECT_EQ(createPictureSourceFileRead(wide(path)), nullptr) << name.size();
        EXPECT_FALSE(watch.opened()) << name << " was opened";
        std::filesystem::remove(path);
    }
}

TEST_F(FactoryTable, WatchSeesOpeningWhenRowsAreTried)
{
    // The same watch notices an attempt: a file without extension is offered to every row.
    const auto path = named(Content::Text, "plain");
    OpenWatch watch(path);
    ASSERT_TRUE(watch.ready());
    EXPECT_EQ(createAudioFileRead(wide(path)), nullptr);
    EXPECT_TRUE(watch.opened());
}

TEST_F(FactoryTable, DotsBeforeLastComponentAreNoExtension)
{
    const auto sub = dir->path() / "folder.ogg";
    std::filesystem::create_directories(sub);
    const auto path = sub / "song";
    std::filesystem::copy_file(source(Content::Dsf), path, std::filesystem::copy_options::overwrite_existing);
    std::unique_ptr<CAudioFileReadBase> reader(createAudioFileRead(wide(path)));
    EXPECT_EQ(kindOf(reader.get()), Kind::Dsf);
    // A very long folder name with a dot is not an extension either.
    const auto longSub = dir->path() / ("f." + std::string(200, 'x'));
    std::filesystem::create_directories(longSub);
    std::filesystem::copy_file(source(Content::Wav), longSub / "a.wav");
    std::unique_ptr<CAudioFileReadBase> wav(createAudioFileRead(wide(longSub / "a.wav")));
    EXPECT_EQ(kindOf(wav.get()), Kind::Wav);
}

TEST_F(FactoryTable, MissingFileGivesNull)
{
    EXPECT_EQ(createAudioFileRead(wide(dir->file("nothing.wav"))), nullptr);
    EXPECT_EQ(createAudioFileRead(wide(dir->file("nothing"))), nullptr);
    EXPECT_EQ(createPictureSourceFileRead(wide(dir->file("nothing.flac"))), nullptr);
}

} // namespace
