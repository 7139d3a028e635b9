// One reader used by two threads at once, as a player and the screens use it: a reading thread reads blocks of
// random sizes (at full speed, or paced at 8x real time) while the main thread seeks, changes track, reads
// positions, the end flag, the tags and the artwork. Every block must be a run of the file's own frames that
// starts where the last one ended or where a seek asked; positions read by the main thread never go backwards
// between its seeks; artwork reads give the picture and leave the stream alone. PCM files hold a ramp (each
// frame names itself), DSD files a pseudo-random byte stream, MP3 and AAC a sweep over pink noise compared with
// a straight decode of the same file. The suite runs under the thread and address sanitizers.
#include "engine/foundation/factory/AudioFileReadFactory.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "engine/foundation/readers/CAExtAudioFileRead.h"
#include "engine/foundation/song/CGaplessSongRead.h"

#include "tests/support/AiffWriter.h"
#include "tests/support/DsdiffWriter.h"
#include "tests/support/DsfWriter.h"
#include "tests/support/Id3Writer.h"
#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"
#include "tests/support/WsdWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace testsupport;

namespace
{

constexpr uint32_t kPcmRate = 44100;
constexpr uint32_t kDsdRate = 2822400;
constexpr auto kRunTime = std::chrono::milliseconds(350);

// What a file holds, frame by frame, and how to find a block in it.
struct ThreadFixture {
    std::filesystem::path path;
    std::vector<std::filesystem::path> parts; // the files of a gapless song
    bool dsd = false;
    bool ramp = false; // PCM frames that name themselves: left = n << 8, right = (-n - 1) << 8
    uint32_t rate = kPcmRate;
    int64_t frames = 0;                      // frames (bits for DSD) of the whole input
    std::vector<std::vector<int32_t>> pcm;   // per channel, left-justified (not used for a ramp)
    std::vector<std::vector<uint8_t>> bytes; // per channel, DSD bytes
    std::vector<uint8_t> artwork;
    std::vector<int64_t> sectionEnds; // a gapless song: the frame after each section

    int32_t pcmAt(unsigned ch, int64_t frame) const
    {
        if (ramp)
            return static_cast<int32_t>(static_cast<uint32_t>(ch == 0 ? frame : -frame - 1) << 8);
        return pcm[ch][static_cast<size_t>(frame)];
    }
};

std::vector<int32_t> rampInterleaved(int64_t first, int64_t frames)
{
    std::vector<int32_t> out;
    for (int64_t n = first; n < first + frames; ++n) {
        out.push_back(static_cast<int32_t>(n));
        out.push_back(static_cast<int32_t>(-n - 1));
    }
    return out;
}

uint8_t dsdByte(unsigned ch, uint64_t k)
{
    return static_cast<uint8_t>(((k * 2654435761u) ^ (ch * 0x9E3779B9u)) >> 13);
}

std::filesystem::path writeWav24(const TempDir& dir, const std::string& name, int64_t first, int64_t frames)
{
    WavFmt fmt;
    fmt.bitsPerSample = 24;
    const auto path = dir.file(name);
    EXPECT_TRUE(RiffWriter()
                    .chunk("fmt ", makeFmtChunkData(fmt))
                    .chunk("data", packPcmLE(rampInterleaved(first, frames), 24))
                    .write(path));
    return path;
}

// Decodes a compressed file straight through, as the reference its seeks must meet.
void decodeStraight(ThreadFixture& f)
{
    CAExtAudioFileRead r;
    ASSERT_EQ(r.open(f.path.wstring()), 0);
    f.pcm.assign(r.getChannelCount(), {});
    std::vector<std::vector<int32_t>> block(f.pcm.size(), std::vector<int32_t>(4096));
    int32_t* planes[2] = {block[0].data(), block.size() > 1 ? block[1].data() : nullptr};
    for (;;) {
        const int64_t n = r.readFramesRaw(planes, 4096, 0);
        for (size_t ch = 0; ch < block.size(); ++ch)
            f.pcm[ch].insert(f.pcm[ch].end(), block[ch].begin(), block[ch].begin() + n);
        if (n == 0)
            break;
    }
    f.frames = static_cast<int64_t>(f.pcm[0].size());
}

// The file of each case, made when a test first needs it (each test may run in a process of its own).
class Fixtures
{
public:
    static const ThreadFixture& get(const std::string& name)
    {
        static Fixtures made;
        auto it = made.all.find(name);
        if (it == made.all.end())
            it = made.all.emplace(name, made.build(name)).first;
        return it->second;
    }

private:
    static constexpr int64_t kFrames = 4 * kPcmRate;

    ThreadFixture build(const std::string& name)
    {
        if (name == "Wav" || name == "Aiff" || name == "Flac" || name == "Alac")
            return ramp(name);
        if (name == "Mp3" || name == "Aac")
            return compressed(name);
        if (name == "Gapless")
            return song();
        return dsd(name);
    }

    const std::vector<uint8_t>& jpeg()
    {
        if (picture.empty())
            picture = makeJpeg(dir.path());
        return picture;
    }
    std::filesystem::path cover() { return jpeg(), dir.path() / "fixture-gray.jpg"; }

    // A ramp in 24-bit PCM: WAV, AIFF with an ID3 picture, FLAC and ALAC with a picture.
    ThreadFixture ramp(const std::string& name)
    {
        ThreadFixture f;
        f.ramp = true;
        f.frames = kFrames;
        const auto wav = writeWav24(dir, "ramp.wav", 0, kFrames);
        f.path = wav;
        if (name == "Aiff") {
            AiffComm comm;
            comm.frames = static_cast<uint32_t>(kFrames);
            comm.bits = 24;
            f.path = dir.file("ramp.aif");
            f.artwork = jpeg();
            EXPECT_TRUE(
                IffWriter("AIFF")
                    .chunk("COMM", makeCommChunkData(comm))
                    .chunk("SSND", makeSsndChunkData(packPcmBE(rampInterleaved(0, kFrames), 24)))
                    .chunk("ID3 ", Id3v23Builder().text("TIT2", "Ramp").picture("image/jpeg", 3, jpeg()).bytes())
                    .write(f.path));
        } else if (name == "Flac") {
            f.path = dir.file("ramp.flac");
            f.artwork = jpeg();
            EXPECT_EQ(runCommand("flac --totally-silent -f -o " + shellQuoted(f.path) + " " + shellQuoted(wav) +
                                 " && metaflac --import-picture-from=" + shellQuoted(cover()) + " " +
                                 shellQuoted(f.path)),
                      0);
        } else if (name == "Alac") {
            f.path = dir.file("ramp.m4a");
            f.artwork = jpeg();
            EXPECT_EQ(runCommand("ffmpeg -v error -y -i " + shellQuoted(wav) + " -i " + shellQuoted(cover()) +
                                 " -map 0:a -map 1:v -c:a alac -c:v copy -disposition:v:0 attached_pic " +
                                 shellQuoted(f.path)),
                      0);
        }
        return f;
    }

    // A sweep over pink noise in MP3 (ID3 picture) or AAC (cover art), checked against a straight decode. AAC
    // without noise substitution, whose noise a jump cannot reproduce (see ExtAudioFile.cpp).
    ThreadFixture compressed(const std::string& name)
    {
        const auto noise = dir.file("noise.wav");
        EXPECT_EQ(
            runCommand("sox -n -r 44100 -b 16 -c 2 " + shellQuoted(noise) + " synth 3 sine 100-9000 pinknoise vol 0.4"),
            0);
        ThreadFixture f;
        f.artwork = jpeg();
        if (name == "Mp3") {
            f.path = dir.file("noise.mp3");
            EXPECT_EQ(runCommand("lame --quiet -b 192 --ti " + shellQuoted(cover()) + " " + shellQuoted(noise) + " " +
                                 shellQuoted(f.path)),
                      0);
        } else {
            f.path = dir.file("noise.m4a");
            EXPECT_EQ(runCommand("ffmpeg -v error -y -i " + shellQuoted(noise) + " -i " + shellQuoted(cover()) +
                                 " -map 0:a -map 1:v -c:a aac -aac_pns 0 -c:v copy -disposition:v:0 attached_pic " +
                                 shellQuoted(f.path)),
                      0);
        }
        decodeStraight(f);
        return f;
    }

    // A pseudo-random byte stream of 1.5 s of DSD: DSF with an ID3 picture, DSDIFF, WSD.
    ThreadFixture dsd(const std::string& name)
    {
        ThreadFixture f;
        f.dsd = true;
        f.rate = kDsdRate;
        const size_t bytes = kDsdRate * 3 / 2 / 8;
        f.bytes.assign(2, std::vector<uint8_t>(bytes));
        for (unsigned ch = 0; ch < 2; ++ch)
            for (size_t k = 0; k < bytes; ++k)
                f.bytes[ch][k] = dsdByte(ch, k);
        f.frames = static_cast<int64_t>(bytes * 8);
        if (name == "Dsf") {
            f.path = dir.file("bytes.dsf");
            f.artwork = jpeg();
            DsfSpec spec;
            spec.sampleCount = static_cast<uint64_t>(f.frames);
            spec.dsd = f.bytes;
            spec.id3 = Id3v2Writer(3).text("TIT2", U"Bytes").apic("image/jpeg", 3, U"", jpeg()).build();
            EXPECT_TRUE(writeDsf(f.path, spec));
        } else if (name == "Dsdiff") {
            f.path = dir.file("bytes.dff");
            DsdiffSpec spec;
            spec.dsd = f.bytes;
            spec.title = "Bytes";
            EXPECT_TRUE(writeDsdiff(f.path, spec));
        } else {
            f.path = dir.file("bytes.wsd");
            WsdSpec spec;
            spec.dsd = f.bytes;
            spec.title = "Bytes";
            EXPECT_TRUE(writeWsd(f.path, spec));
        }
        return f;
    }

    // Three files whose ramps continue one another: one gapless song.
    ThreadFixture song()
    {
        ThreadFixture f;
        f.ramp = true;
        const int64_t lengths[] = {kPcmRate * 13 / 10, kPcmRate * 21 / 10, kPcmRate * 9 / 10};
        for (int i = 0; i < 3; ++i) {
            f.parts.push_back(writeWav24(dir, "part" + std::to_string(i) + ".wav", f.frames, lengths[i]));
            f.frames += lengths[i];
            f.sectionEnds.push_back(f.frames);
        }
        return f;
    }

    TempDir dir;
    std::vector<uint8_t> picture;
    std::map<std::string, ThreadFixture> all;
};

// The positions the main thread sent the stream to, in order; a track change sends it somewhere unknown.
class Moves
{
public:
    static constexpr int64_t kAnywhere = -1;

    void add(int64_t frame)
    {
        const std::lock_guard<std::mutex> hold(mutex);
        moves.push_back(frame);
    }
    size_t count()
    {
        const std::lock_guard<std::mutex> hold(mutex);
        return moves.size();
    }
    /// The moves made from index `from` on.
    std::vector<int64_t> since(size_t from)
    {
        const std::lock_guard<std::mutex> hold(mutex);
        return {moves.begin() + static_cast<std::ptrdiff_t>(std::min(from, moves.size())), moves.end()};
    }

private:
    std::mutex mutex;
    std::vector<int64_t> moves;
};

struct Case {
    const char* name;
    bool paced;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class ReaderThreads : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        fixture = &Fixtures::get(name());
        if (fixture->parts.empty()) {
            reader.reset(createAudioFileRead(fixture->path.wstring()));
            ASSERT_NE(reader, nullptr) << fixture->path;
            input = reader.get();
        } else {
            for (const auto& part : fixture->parts) {
                parts.emplace_back(createAudioFileRead(part.wstring()));
                ASSERT_NE(parts.back(), nullptr);
            }
            std::vector<CAudioPlayerInput*> inputs;
            for (auto& part : parts)
                inputs.push_back(part.get());
            gapless = std::make_unique<CGaplessSongRead>();
            ASSERT_TRUE(gapless->openSongs(inputs, true));
            input = gapless.get();
        }
        ASSERT_EQ(input->getFrameCount(), fixture->frames);
    }

    std::string name() const
    {
        const std::string full = GetParam().name;
        return full.substr(0, full.find('_'));
    }

    // The reading thread: reads and checks blocks until told to stop; the first fault ends it.
    void readLoop()
    {
        std::mt19937 random(11);
        std::vector<std::vector<int32_t>> ints(2, std::vector<int32_t>(16384));
        std::vector<std::vector<float>> floats(2, std::vector<float>(16384));
        std::vector<std::vector<uint8_t>> bytes(2, std::vector<uint8_t>(16384));
        int64_t expected = 0; // where the next block starts unless the main thread moved the stream
        size_t movesSeen = 0; // moves made before the last read began
        for (int64_t block = 0; !stop; ++block) {
            const size_t movesBefore = moves.count();
            // Paced reads ask for less at a time, as a player's ring has room for.
            const int64_t most = GetParam().paced ? 4096 : 16384;
            const int64_t asked = fixture->dsd ? 8 * std::uniform_int_distribution<int64_t>(1, most)(random)
                                               : std::uniform_int_distribution<int64_t>(1, most)(random);
            const bool asFloat = !fixture->dsd && block % 2 == 1;
            int64_t got = 0;
            if (fixture->dsd) {
                uint8_t* planes[2] = {bytes[0].data(), bytes[1].data()};
                got = input->readDsd(planes, asked, 0);
            } else if (asFloat) {
                float* planes[2] = {floats[0].data(), floats[1].data()};
                got = input->readFloat(planes, asked, 0);
            } else {
                int32_t* planes[2] = {ints[0].data(), ints[1].data()};
                got = input->readInt32(planes, asked, 0);
            }
            if (got < 0 || got > asked)
                return fail("a read delivered " + std::to_string(got) + " of " + std::to_string(asked));
            const auto matches = [&](int64_t start) {
                return fixture->sectionEnds.empty() ? blockIs(start, got, asked, asFloat, ints, floats, bytes)
                                                    : songBlockIs(start, expected, got, asked, asFloat, ints, floats);
            };
            // Where the block may start: on from the last one, or where a move made since the last read began
            // sent the stream (anywhere, for a track change: the ramp then says where). A move is listed just
            // after it is made, so a block that does not match yet is looked at again a little later.
            std::optional<int64_t> start;
            for (int attempt = 0; attempt < 3 && !start; ++attempt) {
                if (attempt > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                std::vector<int64_t> starts = {expected};
                for (const int64_t move : moves.since(movesSeen))
                    starts.push_back(move == Moves::kAnywhere ? rampStart(got, asFloat, ints, floats) : move);
                for (const int64_t s : starts)
                    if (got == 0 || matches(s)) {
                        start = s;
                        break;
                    }
            }
            if (!start)
                return fail("block " + std::to_string(block) + " of " + std::to_string(got) +
                            " frames is not the file's frames from " + std::to_string(expected) + " or a seek");
            // A song's block may have gone on in a later section: its last frame says where it ended.
            if (got > 0)
                expected = fixture->ramp ? rampFrame(got - 1, asFloat, ints, floats) + 1 : *start + got;
            movesSeen = movesBefore;
            ++blocks;
            if (GetParam().paced)
                std::this_thread::sleep_for(std::chrono::microseconds(got * 1000000 / fixture->rate / 8));
        }
    }

    // True when the block read is the file's frames from start on, with silence after the frames delivered.
    bool blockIs(int64_t start, int64_t got, int64_t asked, bool asFloat, const std::vector<std::vector<int32_t>>& ints,
                 const std::vector<std::vector<float>>& floats, const std::vector<std::vector<uint8_t>>& bytes) const
    {
        if (start < 0 || start + got > fixture->frames)
            return false;
        const unsigned channels = fixture->dsd ? 2u : input->getChannelCount();
        for (unsigned ch = 0; ch < channels; ++ch) {
            if (fixture->dsd) {
                const auto first = static_cast<size_t>(start / 8);
                for (size_t k = 0; k < static_cast<size_t>(asked / 8); ++k)
                    if (bytes[ch][k] != (k < static_cast<size_t>(got / 8) ? fixture->bytes[ch][first + k] : 0x96))
                        return false;
                continue;
            }
            for (int64_t i = 0; i < asked; ++i) {
                const auto k = static_cast<size_t>(i);
                const int32_t v = i < got ? fixture->pcmAt(ch, start + i) : 0;
                if (asFloat ? floats[ch][k] != static_cast<float>(static_cast<double>(v) / 2147483648.0)
                            : ints[ch][k] != v)
                    return false;
            }
        }
        return true;
    }

    // The rule of a song's block: its frames run on one by one, except that a read which reaches the end of a
    // section goes on in a later section from wherever that section stands (track changes leave sections where
    // they were). So the block starts at `start`, or at any later section when `expected` ends a section.
    bool songBlockIs(int64_t start, int64_t expected, int64_t got, int64_t asked, bool asFloat,
                     const std::vector<std::vector<int32_t>>& ints, const std::vector<std::vector<float>>& floats) const
    {
        const auto frameAt = [&](int64_t i) -> int64_t {
            const auto k = static_cast<size_t>(i);
            const int32_t left =
                asFloat ? static_cast<int32_t>(static_cast<double>(floats[0][k]) * 2147483648.0) : ints[0][k];
            const int32_t right =
                asFloat ? static_cast<int32_t>(static_cast<double>(floats[1][k]) * 2147483648.0) : ints[1][k];
            if (i >= got)
                return left == 0 && right == 0 ? 0 : -2;
            const int64_t n = left >> 8;
            return right == fixture->pcmAt(1, n) && left == fixture->pcmAt(0, n) && n < fixture->frames ? n : -2;
        };
        const auto endsSection = [&](int64_t frame) {
            return std::find(fixture->sectionEnds.begin(), fixture->sectionEnds.end(), frame) !=
                   fixture->sectionEnds.end();
        };
        int64_t previous = -1;
        for (int64_t i = 0; i < asked; ++i) {
            const int64_t n = frameAt(i);
            if (n == -2)
                return false;
            if (i >= got)
                continue;
            const int64_t wanted = i == 0 ? start : previous + 1;
            const int64_t after = i == 0 ? expected : previous + 1;
            if (n != wanted && !(i == 0 && start == expected && endsSection(after) && n > after) &&
                !(i > 0 && endsSection(after) && n > after))
                return false;
            previous = n;
        }
        return true;
    }

    // For a ramp, the frame that sample i of the block names.
    static int64_t rampFrame(int64_t i, bool asFloat, const std::vector<std::vector<int32_t>>& ints,
                             const std::vector<std::vector<float>>& floats)
    {
        const auto k = static_cast<size_t>(i);
        return asFloat ? static_cast<int64_t>(static_cast<double>(floats[0][k]) * 8388608.0) : ints[0][k] >> 8;
    }

    // For a ramp, the frame the block's first sample names; -1 otherwise.
    int64_t rampStart(int64_t got, bool asFloat, const std::vector<std::vector<int32_t>>& ints,
                      const std::vector<std::vector<float>>& floats) const
    {
        return fixture->ramp && got > 0 ? rampFrame(0, asFloat, ints, floats) : -1;
    }

    void fail(const std::string& what)
    {
        const std::lock_guard<std::mutex> hold(faultMutex);
        if (fault.empty())
            fault = what;
    }

    // The main thread's work on a file reader: seeks, positions, end flag, tags, artwork.
    void controlFile(std::mt19937& random)
    {
        std::vector<uint8_t> picture(fixture->artwork.size());
        const int64_t frames = fixture->frames;
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0:
        case 1: {
            int64_t target = std::uniform_int_distribution<int64_t>(0, frames)(random);
            if (fixture->dsd)
                target = target / 8 * 8;
            const int64_t landed = input->seek(target);
            moves.add(landed); // after the seek: see readLoop
            EXPECT_EQ(landed, target);
            EXPECT_GE(input->getPosition(), target); // the reading thread may have read on from it already
            EXPECT_FALSE(input->isEndOfData());
            positionFloor = target;
            return;
        }
        case 2:
            if (!fixture->artwork.empty()) {
                ASSERT_EQ(reader->getArtworkSize(), static_cast<int64_t>(fixture->artwork.size()));
                ASSERT_EQ(reader->readArtwork(picture.data(), static_cast<int64_t>(picture.size())),
                          static_cast<int64_t>(fixture->artwork.size()));
                EXPECT_TRUE(std::equal(fixture->artwork.begin(), fixture->artwork.end(), picture.begin()));
            }
            return;
        case 3:
            EXPECT_FALSE(input->isEndOfData());
            EXPECT_FALSE(input->getMetadataTag().getField(kMetaDate).empty() &&
                         input->getMetadataTag().getField(kMetaTime).empty());
            return;
        default:
            break;
        }
        const int64_t position = input->getPosition();
        EXPECT_GE(position, positionFloor) << "the position went backwards";
        EXPECT_LE(position, frames);
        const int64_t remaining = input->getRemainingFrames();
        EXPECT_GE(remaining, 0);
        EXPECT_LE(remaining, frames - position);
        positionFloor = position;
    }

    // The main thread's work on the gapless song: track seeks and changes, per-track and whole positions.
    void controlSong(std::mt19937& random)
    {
        const int tracks = gapless->getTrackCount();
        const int track = std::uniform_int_distribution<int>(0, tracks - 1)(random);
        int64_t trackStart = 0;
        for (int i = 0; i < track; ++i)
            trackStart += gapless->getTrackFrameCount(i);
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0:
        case 1: {
            const int64_t frame = std::uniform_int_distribution<int64_t>(0, gapless->getTrackFrameCount(track))(random);
            EXPECT_EQ(gapless->seekTrack(track, frame), frame);
            moves.add(trackStart + frame);
            EXPECT_EQ(gapless->getCurrentTrack(), track);
            EXPECT_GE(gapless->getPosition(), trackStart + frame);
            positionFloor = trackStart + frame;
            return;
        }
        case 2:
            EXPECT_EQ(gapless->setCurrentTrack(track), track);
            moves.add(Moves::kAnywhere);
            positionFloor = 0;
            return;
        case 3:
            gapless->nextTrack();
            EXPECT_LT(gapless->getCurrentTrack(), tracks);
            return;
        case 4:
            EXPECT_LE(gapless->getTrackPosition(track), gapless->getTrackFrameCount(track));
            EXPECT_GE(gapless->getTrackPositionSeconds(track), 0.0);
            return;
        default:
            break;
        }
        const int64_t position = gapless->getPosition();
        EXPECT_GE(position, positionFloor) << "the position went backwards";
        EXPECT_LE(position, fixture->frames);
        positionFloor = position;
    }

    const ThreadFixture* fixture = nullptr;
    std::unique_ptr<CAudioFileReadBase> reader;
    std::vector<std::unique_ptr<CAudioFileReadBase>> parts;
    std::unique_ptr<CGaplessSongRead> gapless;
    CAudioPlayerInput* input = nullptr;

    Moves moves;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    int64_t positionFloor = 0;
    std::mutex faultMutex;
    std::string fault;
};

TEST_P(ReaderThreads, BlocksStayWholeWhileTheMainThreadSeeksAndReads)
{
    std::thread reading([this] { readLoop(); });
    std::mt19937 random(5);
    int operations = 0;
    // Past kRunTime the run goes on until both threads have done enough (a slow machine, the sanitizers); only a
    // hang reaches the deadline.
    const auto end = std::chrono::steady_clock::now() + kRunTime;
    const auto deadline = end + std::chrono::seconds(60);
    const auto enough = [&] { return operations > 50 && blocks.load() > 10; };
    while (std::chrono::steady_clock::now() < deadline && !HasFatalFailure() &&
           (std::chrono::steady_clock::now() < end || !enough())) {
        if (gapless)
            controlSong(random);
        else
            controlFile(random);
        ++operations;
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(50, 800)(random)));
    }
    stop = true;
    reading.join();
    const std::lock_guard<std::mutex> hold(faultMutex);
    EXPECT_EQ(fault, "");
    EXPECT_GT(blocks.load(), 10);
    EXPECT_GT(operations, 50);
}

const Case kCases[] = {
    {"Wav_FullSpeed", false},  {"Wav_Paced", true},  {"Aiff_FullSpeed", false},    {"Aiff_Paced", true},
    {"Flac_FullSpeed", false}, {"Flac_Paced", true}, {"Mp3_FullSpeed", false},     {"Mp3_Paced", true},
    {"Aac_FullSpeed", false},  {"Aac_Paced", true},  {"Alac_FullSpeed", false},    {"Alac_Paced", true},
    {"Dsf_FullSpeed", false},  {"Dsf_Paced", true},  {"Dsdiff_FullSpeed", false},  {"Dsdiff_Paced", true},
    {"Wsd_FullSpeed", false},  {"Wsd_Paced", true},  {"Gapless_FullSpeed", false}, {"Gapless_Paced", true},
};

INSTANTIATE_TEST_SUITE_P(Formats, ReaderThreads, ::testing::ValuesIn(kCases), testsupport::byName);

} // namespace
