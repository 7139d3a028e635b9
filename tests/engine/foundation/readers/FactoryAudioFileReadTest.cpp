// createAudioFileRead: extension rules and the order in which the PCM file readers are tried.
#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/readers/CAifcSowtFileRead.h"
#include "engine/foundation/readers/CAiffFileRead.h"
#include "engine/foundation/readers/CBwfFileRead.h"
#include "engine/foundation/readers/CWavFileRead.h"

#include "tests/support/AiffWriter.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

using namespace testsupport;

namespace
{

enum class Kind { None, Wav, Bwf, Aiff, AifcSowt };

Bytes plainWav()
{
    return makeWav(WavFmt{}, Bytes(400, 0x10));
}

Bytes broadcastWav()
{
    BextFields bext;
    bext.description = "bext description";
    return RiffWriter()
        .chunk("bext", makeBextChunkData(bext))
        .chunk("fmt ", makeFmtChunkData({}))
        .chunk("data", Bytes(400, 0x10))
        .bytes();
}

Bytes plainAiff()
{
    AiffComm c;
    c.frames = 100;
    return IffWriter("AIFF")
        .chunk("COMM", makeCommChunkData(c))
        .chunk("SSND", makeSsndChunkData(Bytes(400, 0x20)))
        .bytes();
}

Bytes sowtAifc()
{
    AiffComm c;
    c.frames = 100;
    c.compression = "sowt";
    return IffWriter("AIFC")
        .chunk("COMM", makeCommChunkData(c))
        .chunk("SSND", makeSsndChunkData(Bytes(400, 0x20)))
        .bytes();
}

// An AIFF-C file of big-endian samples: compression "NONE", which the readers leave alone, or "twos".
Bytes bigEndianAifc(const char* compression)
{
    AiffComm c;
    c.frames = 100;
    c.compression = compression;
    return IffWriter("AIFC")
        .chunk("COMM", makeCommChunkData(c))
        .chunk("SSND", makeSsndChunkData(Bytes(400, 0x20)))
        .bytes();
}

Bytes noneAifc()
{
    return bigEndianAifc("NONE");
}

Bytes twosAifc()
{
    return bigEndianAifc("twos");
}

Bytes notAudio()
{
    return Bytes{'f', 'L', 'a', 'C', 0, 0, 0, 34, 1, 2, 3, 4, 5, 6, 7, 8};
}

Kind kindOf(CAudioFileReadBase* r)
{
    if (r == nullptr)
        return Kind::None;
    // Most derived classes first.
    if (typeid(*r) == typeid(CBwfFileRead))
        return Kind::Bwf;
    if (typeid(*r) == typeid(CWavFileRead))
        return Kind::Wav;
    if (typeid(*r) == typeid(CAifcSowtFileRead))
        return Kind::AifcSowt;
    if (typeid(*r) == typeid(CAiffFileRead))
        return Kind::Aiff;
    return Kind::None;
}

struct FactoryCase {
    const char* label;
    Bytes (*content)();
    const char* fileName;
    Kind expected;
};

class FactoryRows : public ::testing::TestWithParam<FactoryCase>
{
};

} // namespace

TEST_P(FactoryRows, PicksReader)
{
    const FactoryCase& c = GetParam();
    TempDir dir;
    const Bytes bytes = c.content();
    ASSERT_TRUE(writeFile(dir.file(c.fileName), bytes.data(), bytes.size()));
    std::unique_ptr<CAudioFileReadBase> r(createAudioFileRead(dir.file(c.fileName).wstring()));
    EXPECT_EQ(c.expected, kindOf(r.get())) << c.label;
    if (r) {
        EXPECT_EQ(dir.file(c.fileName).wstring(), r->getPath());
        EXPECT_GT(r->getFrameCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FactoryRows,
                         ::testing::Values(FactoryCase{"wav", &plainWav, "a.wav", Kind::Wav},
                                           FactoryCase{"upper-case wav", &plainWav, "Song.WAV", Kind::Wav},
                                           FactoryCase{"bwf content in wav", &broadcastWav, "Song.WAV", Kind::Bwf},
                                           FactoryCase{"bwf extension", &broadcastWav, "take.bwf", Kind::Bwf},
                                           FactoryCase{"plain wav named bwf", &plainWav, "take.bwf", Kind::None},
                                           FactoryCase{"aiff as aif", &plainAiff, "a.aif", Kind::Aiff},
                                           FactoryCase{"aiff as AIFF", &plainAiff, "a.AIFF", Kind::Aiff},
                                           FactoryCase{"aifc as aif", &sowtAifc, "c.aif", Kind::AifcSowt},
                                           FactoryCase{"aifc as aiff", &sowtAifc, "c.aiff", Kind::AifcSowt},
                                           FactoryCase{"no extension wav", &plainWav, "noext", Kind::Wav},
                                           FactoryCase{"no extension bwf", &broadcastWav, "noext", Kind::Bwf},
                                           FactoryCase{"no extension aiff", &plainAiff, "noext", Kind::Aiff},
                                           FactoryCase{"trailing dot aifc", &sowtAifc, "name.", Kind::AifcSowt},
                                           FactoryCase{"aiff named wav", &plainAiff, "x.wav", Kind::None},
                                           FactoryCase{"wav named aif", &plainWav, "x.aif", Kind::None},
                                           FactoryCase{"ogg", &plainWav, "x.ogg", Kind::None},
                                           FactoryCase{"aifc as aifc", &sowtAifc, "x.aifc", Kind::AifcSowt},
                                           FactoryCase{"aifc as AIFC", &sowtAifc, "x.AIFC", Kind::AifcSowt},
                                           FactoryCase{"twos aifc as aifc", &twosAifc, "x.aifc", Kind::AifcSowt},
                                           FactoryCase{"aiff as aifc", &plainAiff, "x.aifc", Kind::Aiff},
                                           FactoryCase{"uncompressed aifc as aifc", &noneAifc, "x.aifc", Kind::None},
                                           FactoryCase{"uncompressed aifc as aif", &noneAifc, "x.aif", Kind::None},
                                           FactoryCase{"wav named aifc", &plainWav, "x.aifc", Kind::None},
                                           FactoryCase{"other data named wav", &notAudio, "x.wav", Kind::None},
                                           FactoryCase{"other data without extension", &notAudio, "x", Kind::None}),
                         testsupport::byLabelUnderscored);

TEST(FactoryAudioFileRead, EmptyPathGivesNull)
{
    EXPECT_EQ(nullptr, createAudioFileRead(L""));
}

TEST(FactoryAudioFileRead, MissingFileGivesNull)
{
    TempDir dir;
    EXPECT_EQ(nullptr, createAudioFileRead(dir.file("absent.wav").wstring()));
    EXPECT_EQ(nullptr, createAudioFileRead(dir.file("absent").wstring()));
}

TEST(FactoryAudioFileRead, DotInFolderNameIsNotAnExtension)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "album.ogg");
    const auto file = dir.path() / "album.ogg" / "track";
    const Bytes bytes = plainWav();
    ASSERT_TRUE(writeFile(file, bytes.data(), bytes.size()));
    std::unique_ptr<CAudioFileReadBase> r(createAudioFileRead(file.wstring()));
    EXPECT_EQ(Kind::Wav, kindOf(r.get()));
}

TEST(FactoryAudioFileRead, OverlongExtensionGivesNull)
{
    TempDir dir;
    const Bytes bytes = plainWav();
    const std::string fits = "x." + std::string(127, 'w');
    const std::string tooLong = "x." + std::string(128, 'w');
    ASSERT_TRUE(writeFile(dir.file(fits), bytes.data(), bytes.size()));
    ASSERT_TRUE(writeFile(dir.file(tooLong), bytes.data(), bytes.size()));
    // Neither is a listed extension; the long one must not be taken for an empty extension.
    EXPECT_EQ(nullptr, createAudioFileRead(dir.file(fits).wstring()));
    EXPECT_EQ(nullptr, createAudioFileRead(dir.file(tooLong).wstring()));
}
