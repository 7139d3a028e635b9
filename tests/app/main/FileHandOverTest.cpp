// Files and folders handed to the application: copied into Documents (the user's own stay where they are) under
// a free name, unsupported files and FIFOs left alone, files that no reader opens refused (in a folder: left and
// named on the standard error), folders copied (their playable files) off the main thread
// and then fetched, files already in Documents left where they are, a folder holding Documents copying only what
// lies outside it; and a second `virelo FILE...` handing its paths to the running instance, naming those that
// could not be read.
#include "tests/app/main/LaunchedApp.h"
#include "tests/support/ParamName.h"
#include "tests/support/SongFiles.h"

#include "app/library/VRLDocumentsFileMonitor.h"
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

/// Whether the error stream has a line "virelo: cannot read <path>" for a path ending so (an ending that begins
/// with '/'), or for exactly that path (a relative one, named as it was given).
bool namesUnreadable(const std::string& errors, const std::string& ending)
{
    std::istringstream in(errors);
    const std::string prefix = "virelo: cannot read ";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::string path = line.substr(prefix.size());
        if (ending.front() != '/'
                ? path == ending
                : path.size() > ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    }
    return false;
}

/// A song file of the path's extension that the readers open, carrying the mark.
void putSong(const fs::path& file, const std::string& mark)
{
    ASSERT_TRUE(testsupport::writeSongFile(file, mark)) << file;
}

/// A FLAC stream as a streaming encoder writes it: flac reads raw samples from a pipe and writes to one, so its
/// header gives no length (total samples 0) and a reader finds it by decoding the whole stream. `seconds` of a
/// 16-bit stereo 44.1 kHz tone. False when flac is missing or failed.
bool putStreamingFlac(const fs::path& file, double seconds)
{
    if (!testsupport::haveProgram("flac"))
        return false;
    fs::create_directories(file.parent_path());
    const fs::path raw = file.string() + ".raw";
    {
        std::ofstream out(raw, std::ios::binary);
        const auto frames = static_cast<int64_t>(seconds * 44100);
        for (int64_t i = 0; i < frames; ++i) {
            const auto v = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 44100));
            const char bytes[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                                   static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
            out.write(bytes, sizeof bytes);
        }
    }
    const int status = testsupport::runCommand(
        "flac --totally-silent --no-seektable --force-raw-format --endian=little --sign=signed --channels=2 "
        "--bps=16 --sample-rate=44100 -c - < '" +
        raw.string() + "' > '" + file.string() + "'");
    fs::remove(raw);
    return status == 0;
}

/// The total samples a FLAC file's header gives, as metaflac reads it.
std::string flacTotalSamples(const fs::path& file)
{
    return testsupport::commandOutput("metaflac --show-total-samples '" + file.string() + "'");
}

/// The contents of such a song file, as documentsContents reads them.
std::string song(const char* extension, const std::string& mark)
{
    return testsupport::songFileText(extension, mark);
}

/// What Documents holds: relative paths of regular files and their contents.
std::map<std::string, std::string> documentsContents(const fs::path& documents)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(documents)) {
        if (entry.is_regular_file())
            out[fs::relative(entry.path(), documents).string()] = slurp(entry.path());
    }
    return out;
}

struct HandOverCase {
    std::string name;
    /// Makes the source under `outside` (and what Documents already holds) and returns the paths to hand over.
    std::function<std::vector<std::string>(const fs::path& outside, const fs::path& documents)> prepare;
    bool expectedResult;
    std::map<std::string, std::string> expectedDocuments;
    bool expectsFetch;
    /// Path endings named on the standard error as files that cannot be read.
    std::vector<std::string> namedOnError = {};
};

void PrintTo(const HandOverCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileHandOverTest : public ::testing::TestWithParam<HandOverCase>
{
protected:
    testsupport::XdgSandbox sandbox;
};

TEST_P(FileHandOverTest, OpensAsTheTableSays)
{
    const HandOverCase& c = GetParam();
    const fs::path outside = sandbox.root() / "outside";
    fs::create_directories(outside);
    const fs::path documents = sandbox.documents();
    const std::vector<std::string> paths = c.prepare(outside, documents);
    // What the user's own side holds before, to see that nothing of it moves or changes.
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) {
        if (entry.is_regular_file())
            before[entry.path().string()] = slurp(entry.path());
    }

    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    int fetched = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver observer(
        center, center.addObserver(VRLDocumentsFileMonitor::documentsChangedNotification,
                                   [&](const std::string&, const void*, const auto&) { ++fetched; }));
    ::testing::internal::CaptureStderr();
    for (const std::string& path : paths)
        EXPECT_EQ(app.delegate->openURL(app.application(), path), c.expectedResult) << path;
    const bool finished = app.waitForBackgroundWork();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(finished);
    for (const std::string& ending : c.namedOnError)
        EXPECT_TRUE(namesUnreadable(errors, ending)) << ending << " is not named in:\n" << errors;

    EXPECT_EQ(documentsContents(documents), c.expectedDocuments);
    for (const auto& [path, text] : before) {
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(slurp(path), text) << path;
    }
    if (c.expectsFetch) {
        EXPECT_GE(fetched, 1);
    }
}

std::vector<HandOverCase> handOverCases()
{
    return {
        {"EmptyPathIsYesAndChangesNothing",
         [](const fs::path&, const fs::path&) { return std::vector<std::string>{""}; },
         true,
         {},
         false},
        {"MissingPathIsNo",
         [](const fs::path& outside, const fs::path&) {
             return std::vector<std::string>{(outside / "gone.flac").string()};
         },
         false,
         {},
         false},
        {"SupportedFileIsCopiedAndTheOriginalStays",
         [](const fs::path& outside, const fs::path&) {
             putSong(outside / "song.flac", "FLAC-DATA");
             return std::vector<std::string>{(outside / "song.flac").string()};
         },
         true,
         {{"song.flac", song("flac", "FLAC-DATA")}},
         false},
        {"NameClashesGetTheNextFreeNumbers",
         [](const fs::path& outside, const fs::path& documents) {
             put(documents / "song.flac", "ALREADY-THERE");
             putSong(outside / "song.flac", "NEW");
             // Handed over twice: the two copies race for one free name, and neither overwrites anything.
             return std::vector<std::string>{(outside / "song.flac").string(), (outside / "song.flac").string()};
         },
         true,
         {{"song.flac", "ALREADY-THERE"},
          {"song - 1.flac", song("flac", "NEW")},
          {"song - 2.flac", song("flac", "NEW")}},
         false},
        {"UnsupportedFileIsYesAndStaysWhereItIs",
         [](const fs::path& outside, const fs::path&) {
             put(outside / "notes.txt", "text");
             return std::vector<std::string>{(outside / "notes.txt").string()};
         },
         true,
         {},
         false},
        {"FifoIsRefused",
         [](const fs::path& outside, const fs::path&) {
             EXPECT_EQ(::mkfifo((outside / "pipe.flac").c_str(), 0600), 0);
             return std::vector<std::string>{(outside / "pipe.flac").string()};
         },
         true,
         {},
         false},
        {"FolderIsCopiedAndFetched",
         [](const fs::path& outside, const fs::path&) {
             putSong(outside / "Album" / "01.flac", "ONE");
             putSong(outside / "Album" / "Disc 2" / "02.wav", "TWO");
             return std::vector<std::string>{(outside / "Album").string()};
         },
         true,
         {{"Album/01.flac", song("flac", "ONE")}, {"Album/Disc 2/02.wav", song("wav", "TWO")}},
         true},
        {"FolderLeavesItsUnplayableFilesWhereTheyAre",
         [](const fs::path& outside, const fs::path&) {
             putSong(outside / "Album" / "01.flac", "ONE");
             put(outside / "Album" / "notes.txt", "NOTES");
             put(outside / "Album" / "Scans" / "front.jpg", "JPEG");
             return std::vector<std::string>{(outside / "Album").string()};
         },
         true,
         {{"Album/01.flac", song("flac", "ONE")}},
         true},
        {"FileNoReaderOpensIsNoAndStaysWhereItIs",
         [](const fs::path& outside, const fs::path&) {
             put(outside / "broken.flac", "only the name of a FLAC file");
             return std::vector<std::string>{(outside / "broken.flac").string()};
         },
         false,
         {},
         false},
        {"FolderLeavesTheFilesNoReaderOpensWhereTheyAre",
         [](const fs::path& outside, const fs::path&) {
             putSong(outside / "Album" / "01.flac", "ONE");
             putSong(outside / "Album" / "02.dsf", "TWO");
             put(outside / "Album" / "broken.flac", "only the name of a FLAC file");
             put(outside / "Album" / "Bonus" / "03.wav", "RIFF and nothing else");
             return std::vector<std::string>{(outside / "Album").string()};
         },
         true,
         {{"Album/01.flac", song("flac", "ONE")}, {"Album/02.dsf", song("dsf", "TWO")}},
         true,
         {"/Album/broken.flac", "/Album/Bonus/03.wav"}},
        {"FolderWithNothingPlayableCopiesNothing",
         [](const fs::path& outside, const fs::path&) {
             put(outside / "Texts" / "notes.txt", "NOTES");
             return std::vector<std::string>{(outside / "Texts").string()};
         },
         true,
         {},
         false},
        {"FileAlreadyInDocumentsIsNotCopied",
         [](const fs::path&, const fs::path& documents) {
             put(documents / "Album" / "song.flac", "MINE");
             return std::vector<std::string>{(documents / "Album" / "song.flac").string(),
                                             (documents / "Album" / ".." / "Album" / "song.flac").string()};
         },
         true,
         {{"Album/song.flac", "MINE"}},
         true},
        {"FolderAlreadyInDocumentsIsNotCopied",
         [](const fs::path&, const fs::path& documents) {
             put(documents / "Album" / "song.flac", "MINE");
             return std::vector<std::string>{(documents / "Album").string(), documents.string()};
         },
         true,
         {{"Album/song.flac", "MINE"}},
         true},
        {"LinkIntoDocumentsIsNotCopied",
         [](const fs::path& outside, const fs::path& documents) {
             put(documents / "song.flac", "MINE");
             fs::create_symlink(documents / "song.flac", outside / "link.flac");
             return std::vector<std::string>{(outside / "link.flac").string()};
         },
         true,
         {{"song.flac", "MINE"}},
         true},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, FileHandOverTest, ::testing::ValuesIn(handOverCases()), testsupport::byName);

/// A folder handed over that holds Documents, or lies in it: the library is never copied into itself.
struct HoldingCase {
    std::string name;
    /// The folder handed over.
    std::function<fs::path(const testsupport::XdgSandbox&)> folder;
    /// A song placed under that folder beside Documents (relative to it), copied under the folder's name; empty
    /// for none.
    std::string songBeside;
};

void PrintTo(const HoldingCase& c, std::ostream* os)
{
    *os << c.name;
}

class FolderHoldingDocuments : public ::testing::TestWithParam<HoldingCase>
{
protected:
    testsupport::XdgSandbox sandbox;
};

TEST_P(FolderHoldingDocuments, CopiesOnlyWhatLiesOutsideDocuments)
{
    const HoldingCase& c = GetParam();
    const fs::path documents = sandbox.documents();
    put(documents / "Album" / "01.flac", "ONE");
    put(documents / "Album" / "Disc 2" / "02.wav", "TWO");
    put(documents / "03.dsf", "THREE");
    const fs::path folder = c.folder(sandbox);
    std::map<std::string, std::string> expected = documentsContents(documents);
    if (!c.songBeside.empty()) {
        putSong(folder / c.songBeside, "BESIDE");
        expected[(folder.filename() / c.songBeside).string()] =
            song(fs::path(c.songBeside).extension().string().substr(1).c_str(), "BESIDE");
    }

    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch());
    int fetched = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver observer(
        center, center.addObserver(VRLDocumentsFileMonitor::documentsChangedNotification,
                                   [&](const std::string&, const void*, const auto&) { ++fetched; }));
    EXPECT_TRUE(app.delegate->openURL(app.application(), folder.string()));
    ASSERT_TRUE(app.waitForBackgroundWork());

    EXPECT_EQ(documentsContents(documents), expected);
    EXPECT_GE(fetched, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderHoldingDocuments,
    ::testing::Values(HoldingCase{"ParentOfDocuments",
                                  [](const testsupport::XdgSandbox& s) { return s.documents().parent_path(); }, ""},
                      HoldingCase{"ParentOfDocumentsWithAnAlbumBeside",
                                  [](const testsupport::XdgSandbox& s) { return s.documents().parent_path(); },
                                  "Other/04.flac"},
                      HoldingCase{"HomeHoldingDocumentsDeepDown",
                                  [](const testsupport::XdgSandbox& s) { return s.root(); },
                                  "Downloads/Single/05.flac"},
                      HoldingCase{"FolderInsideDocuments",
                                  [](const testsupport::XdgSandbox& s) { return s.documents() / "Album"; }, ""}),
    testsupport::indexedByName);

// Paths handed over from outside are looked at away from the main thread: a FLAC stream whose header gives no
// length is decoded whole to find it, and the window goes on meanwhile. The check of such a file is held until a
// task on the main queue has run, so the test sees the main thread free while the check is under way (a check on
// the main thread would wait for it in vain, and be seen there). The answer comes when the checks are done and names
// the paths that cannot be read; the streaming file is read and copied.
TEST(HandedOverPaths, AreLookedAtAwayFromTheMainThreadAndAnsweredWhenDone)
{
    testsupport::XdgSandbox sandbox;
    const fs::path outside = sandbox.root() / "outside";
    const fs::path stream = outside / "stream.flac";
    if (!putStreamingFlac(stream, 30.0) || !testsupport::haveProgram("metaflac"))
        GTEST_SKIP() << "flac or metaflac is missing";
    ASSERT_EQ(flacTotalSamples(stream), "0") << "a streaming encoder's header gives no length";
    put(outside / "broken.flac", "only the name of a FLAC file");

    std::atomic<int> checksOnMainThread{0};
    std::atomic<bool> streamChecking{false};
    auto mainTaskRan = std::make_shared<std::promise<void>>();
    std::shared_future<void> mainTaskDone = mainTaskRan->get_future().share();
    launchtest::LaunchedApp app(sandbox, false, {}, [&](VRLAppDelegate::Options& options) {
        options.readsFile = [&, mainTaskDone](const std::string& path) {
            if (dispatch::isMainThread())
                ++checksOnMainThread;
            if (path == stream.string()) {
                streamChecking = true;
                mainTaskDone.wait_for(std::chrono::seconds(20));
            }
            return VRLDocumentsFileMonitor::readsFile(path);
        };
    });
    ASSERT_TRUE(app.launch());

    std::mutex answerMutex;
    std::vector<std::vector<std::string>> answers;
    const std::vector<std::string> paths = {stream.string(), (outside / "broken.flac").string(),
                                            (outside / "gone.flac").string()};
    app.application().openPaths(paths, [&](std::vector<std::string> refused) {
        EXPECT_FALSE(dispatch::isMainThread());
        std::lock_guard<std::mutex> lock(answerMutex);
        answers.push_back(std::move(refused));
    });
    ASSERT_TRUE(hosttest::pumpUntil([&] { return streamChecking.load(); }, 20.0)) << "the check has begun";
    dispatch::mainQueue().async([mainTaskRan] { mainTaskRan->set_value(); });
    ASSERT_TRUE(hosttest::pumpUntil(
        [&] { return mainTaskDone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20.0))
        << "a main-queue task runs while the check is under way";
    ASSERT_TRUE(hosttest::pumpUntil(
        [&] {
            std::lock_guard<std::mutex> lock(answerMutex);
            return !answers.empty();
        },
        20.0));
    ASSERT_TRUE(app.waitForBackgroundWork());
    EXPECT_EQ(checksOnMainThread.load(), 0);
    {
        std::lock_guard<std::mutex> lock(answerMutex);
        EXPECT_EQ(answers, (std::vector<std::vector<std::string>>{{paths[1], paths[2]}}))
            << "once, naming what cannot be read";
    }
    EXPECT_EQ(documentsContents(sandbox.documents()),
              (std::map<std::string, std::string>{{"stream.flac", slurp(stream)}}));
}

TEST(LaunchPaths, AFolderGivenAtLaunchLandsInTheLibrary)
{
    testsupport::XdgSandbox sandbox;
    const fs::path album = sandbox.root() / "outside" / "Live Album";
    hosttest::writeToneWav(album / "01 Intro.wav", 16, 44100, 0.5, 440);
    hosttest::writeToneWav(album / "02 Song.wav", 24, 96000, 0.5, 880);
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch({album.string()}));
    HighResolutionSongLibrary& library = app.library->get();
    ASSERT_TRUE(hosttest::pumpUntil([&] { return library.songNumber() == 2; }, 20.0)) << library.songNumber();
    EXPECT_TRUE(fs::exists(sandbox.documents() / "Live Album" / "02 Song.wav"));
    EXPECT_TRUE(fs::exists(album / "02 Song.wav"));
}

// A song already in Documents, handed over, stays where it is and the library lists it once, there.
TEST(LaunchPaths, ASongAlreadyInDocumentsIsListedOnceWhereItIs)
{
    testsupport::XdgSandbox sandbox;
    const fs::path song = sandbox.documents() / "Album" / "01 Intro.wav";
    hosttest::writeToneWav(song, 16, 44100, 0.5, 440);
    launchtest::LaunchedApp app(sandbox);
    ASSERT_TRUE(app.launch({song.string()}));
    HighResolutionSongLibrary& library = app.library->get();
    ASSERT_TRUE(hosttest::pumpUntil([&] { return library.songNumber() >= 1; }, 20.0));
    EXPECT_TRUE(app.delegate->openURL(app.application(), song.string()));
    ASSERT_TRUE(app.waitForBackgroundWork());
    hosttest::pump(0.3);
    EXPECT_EQ(documentsContents(sandbox.documents()).size(), 1u) << "no copy beside it";
    EXPECT_EQ(library.songNumber(), 1u);
    const SongArray songs = library.allSongs();
    ASSERT_EQ(songs.size(), 1u);
    ASSERT_TRUE(songs[0]->filePath().has_value());
    EXPECT_EQ(*songs[0]->filePath(), "Album/01 Intro.wav");
}

/// A song handed to the running instance by a second one: how it is made.
struct HandedSongCase {
    std::string name;
    std::function<bool(const fs::path&)> write;
};

void PrintTo(const HandedSongCase& c, std::ostream* os)
{
    *os << c.name;
}

class SecondInstance : public ::testing::TestWithParam<HandedSongCase>
{
};

TEST_P(SecondInstance, HandsItsFileToTheRunningInstanceAndExits)
{
    if (!testsupport::haveProgram("timeout"))
        GTEST_SKIP() << "timeout is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path song = sandbox.root() / "outside" / "handed.flac";
    if (!GetParam().write(song))
        GTEST_SKIP() << "the song cannot be made (a tool is missing)";
    const std::string original = slurp(song);
    launchtest::LaunchedApp app(sandbox, /*serve=*/true);
    ASSERT_TRUE(app.launch());
    // The second instance finds this process serving and leaves once its file was looked at; were it to start a
    // player of its own, the time limit would end it with another status.
    auto second = std::async(std::launch::async, [&] {
        return testsupport::runCommand("timeout 30 '" VIRELO_APP_PATH "' '" + song.string() + "' > /dev/null 2>&1");
    });
    const fs::path copy = sandbox.documents() / "handed.flac";
    ASSERT_TRUE(hosttest::pumpUntil(
        [&] {
            return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready && fs::exists(copy) &&
                   app.delegate->pendingBackgroundWork() == 0;
        },
        30.0));
    EXPECT_EQ(second.get(), 0);
    EXPECT_EQ(slurp(copy), original);
    EXPECT_EQ(slurp(song), original);
}

// A FLAC stream without a length in its header (a streaming encoder's) is read whole by the check.
INSTANTIATE_TEST_SUITE_P(Songs, SecondInstance,
                         ::testing::Values(HandedSongCase{"SongFile",
                                                          [](const fs::path& file) {
                                                              putSong(file, "HANDED");
                                                              return true;
                                                          }},
                                           HandedSongCase{
                                               "StreamingFlac",
                                               [](const fs::path& file) { return putStreamingFlac(file, 120.0); }}),
                         testsupport::byName);

} // namespace

namespace
{

/// One start of the real program as a second instance against the running one (this process), with its paths.
struct SecondStartCase {
    std::string name;
    /// Makes what the paths name (under `outside`, or in Documents) and returns the program's arguments.
    std::function<std::vector<std::string>(const fs::path& outside, const fs::path& documents)> prepare;
    int expectedExit;
    std::map<std::string, std::string> expectedDocuments;
    std::vector<std::string> namedOnError;    ///< path endings the error stream names as unreadable
    std::vector<std::string> notNamedOnError; ///< path endings it must not name so
};

void PrintTo(const SecondStartCase& c, std::ostream* os)
{
    *os << c.name;
}

class SecondStart : public ::testing::TestWithParam<SecondStartCase>
{
};

std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

TEST_P(SecondStart, HandsOverAndSaysWhatItCouldNotRead)
{
    if (!testsupport::haveProgram("timeout"))
        GTEST_SKIP() << "timeout is missing";
    const SecondStartCase& c = GetParam();
    testsupport::XdgSandbox sandbox;
    const fs::path outside = sandbox.root() / "outside";
    fs::create_directories(outside);
    const std::vector<std::string> args = c.prepare(outside, sandbox.documents());
    launchtest::LaunchedApp app(sandbox, /*serve=*/true);
    ASSERT_TRUE(app.launch());

    const fs::path err = sandbox.root() / "second-err.txt";
    // Run from the outside folder, so that relative names are found there.
    std::string command = "cd " + shellQuoted(outside.string()) + " && timeout 30 '" VIRELO_APP_PATH "'";
    for (const std::string& arg : args)
        command += " " + shellQuoted(arg);
    command += " > /dev/null 2> " + shellQuoted(err.string());
    auto second = std::async(std::launch::async, [command] { return testsupport::runCommand(command); });
    ASSERT_TRUE(hosttest::pumpUntil(
        [&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 40.0));
    const int status = second.get();
    ASSERT_TRUE(app.waitForBackgroundWork());
    const std::string errors = slurp(err);

    EXPECT_EQ(status, c.expectedExit) << errors;
    EXPECT_NE(errors.find("already runs"), std::string::npos) << errors;
    for (const std::string& ending : c.namedOnError)
        EXPECT_TRUE(namesUnreadable(errors, ending)) << ending << " is not named in:\n" << errors;
    for (const std::string& ending : c.notNamedOnError)
        EXPECT_FALSE(namesUnreadable(errors, ending)) << ending << " is named in:\n" << errors;
    EXPECT_EQ(documentsContents(sandbox.documents()), c.expectedDocuments);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecondStart,
    ::testing::Values(
        SecondStartCase{"FileAlreadyInDocumentsIsNotCopied",
                        [](const fs::path&, const fs::path& documents) {
                            put(documents / "song.flac", "MINE");
                            return std::vector<std::string>{(documents / "song.flac").string()};
                        },
                        0,
                        {{"song.flac", "MINE"}},
                        {},
                        {"/song.flac"}},
        SecondStartCase{"ParentOfDocumentsCopiesNothingOfTheLibrary",
                        [](const fs::path&, const fs::path& documents) {
                            put(documents / "Album" / "song.flac", "MINE");
                            return std::vector<std::string>{documents.parent_path().string()};
                        },
                        0,
                        {{"Album/song.flac", "MINE"}},
                        {},
                        {"/virelo"}},
        SecondStartCase{"FolderLeavesItsNotesOut",
                        [](const fs::path& outside, const fs::path&) {
                            putSong(outside / "Album" / "01.flac", "ONE");
                            put(outside / "Album" / "notes.txt", "NOTES");
                            put(outside / "Album" / "broken.flac", "only the name of a FLAC file");
                            return std::vector<std::string>{(outside / "Album").string()};
                        },
                        0,
                        {{"Album/01.flac", song("flac", "ONE")}},
                        {},
                        {"/Album"}},
        SecondStartCase{"FileNoReaderOpensFailsNamingIt",
                        [](const fs::path& outside, const fs::path&) {
                            put(outside / "broken.flac", "only the name of a FLAC file");
                            return std::vector<std::string>{(outside / "broken.flac").string()};
                        },
                        1,
                        {},
                        {"/outside/broken.flac"},
                        {}},
        SecondStartCase{"MissingPathFailsNamingIt",
                        [](const fs::path& outside, const fs::path&) {
                            return std::vector<std::string>{(outside / "gone.flac").string()};
                        },
                        1,
                        {},
                        {"/outside/gone.flac"},
                        {}},
        // An empty name names no file: refused as a missing one is (the running player would drop it unseen).
        SecondStartCase{"EmptyNameFailsNamingIt",
                        [](const fs::path&, const fs::path&) { return std::vector<std::string>{""}; },
                        1,
                        {},
                        {"''"},
                        {}},
        SecondStartCase{"EmptyNameBesideAGoodFileIsNamed",
                        [](const fs::path& outside, const fs::path&) {
                            putSong(outside / "good.flac", "GOOD");
                            return std::vector<std::string>{"", (outside / "good.flac").string()};
                        },
                        0,
                        {{"good.flac", song("flac", "GOOD")}},
                        {"''"},
                        {"/good.flac"}},
        SecondStartCase{"RelativeMissingPathIsNamedAsGiven",
                        [](const fs::path&, const fs::path&) { return std::vector<std::string>{"no-such-song.flac"}; },
                        1,
                        {},
                        {"no-such-song.flac"},
                        {}},
        // After `--` every argument is a path, also one that starts with a dash; `--` itself is none.
        SecondStartCase{"NamesStartingWithADashAfterTheEndOfTheOptions",
                        [](const fs::path& outside, const fs::path&) {
                            putSong(outside / "-dashed.flac", "DASHED");
                            putSong(outside / "--help.flac", "HELP");
                            return std::vector<std::string>{"--", "-dashed.flac", "--help.flac"};
                        },
                        0,
                        {{"-dashed.flac", song("flac", "DASHED")}, {"--help.flac", song("flac", "HELP")}},
                        {},
                        {"--", "/--"}},
        SecondStartCase{
            "MixedGoodAndMissingSucceedsNamingTheMissing",
            [](const fs::path& outside, const fs::path&) {
                putSong(outside / "good.flac", "GOOD");
                return std::vector<std::string>{(outside / "good.flac").string(), (outside / "gone.flac").string()};
            },
            0,
            {{"good.flac", song("flac", "GOOD")}},
            {"/outside/gone.flac"},
            {"/good.flac"}}),
    testsupport::indexedByName);
