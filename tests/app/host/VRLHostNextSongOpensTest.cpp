// A skip forward finds the next song that loads before the current one stops, and plays that song from the same
// load: the next song's file is opened to load it and by the song reader that plays it, not once more for a look
// beforehand (a reader may read a whole file to open it: a FLAC stream whose header gives no length). Songs that no
// longer load are passed over, each looked at once. A move between the files of a gapless song opens none of them
// again unless it changed since the load. The host also reads the current song's file for the desktop's artwork, on
// a queue of its own and whenever that queue runs: the tests wait for those reads and count them apart.
#include "tests/app/host/HostTestSupport.h"

#include "app/host/VRLHostSongLoader.h"
#include "app/library/VRLArtworkRetriever.h"
#include "engine/foundation/input/CAudioFileReadBase.h"
#include "engine/player/players/CAudioFilePlayerBase.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace hosttest;

namespace
{

const std::vector<std::string> kOpensSongs = {"Opens/01.wav", "Opens/02.wav", "Opens/03.wav"};
const std::vector<std::string> kOpensAlbum = {"Opens Album/01.wav", "Opens Album/02.wav", "Opens Album/03.wav"};

/// Counts the times a file is opened, by anyone (inotify).
class OpenCounter
{
public:
    explicit OpenCounter(const std::filesystem::path& file) : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0)
            // Reads and closes are watched too: they stand between two opens, so that the kernel does not fold
            // them into one event.
            watch = inotify_add_watch(fd, file.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE);
    }
    ~OpenCounter()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    bool watching() const { return watch >= 0; }
    /// Opens so far (an open is queued when it happens, on whichever thread).
    int opens()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return count;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_OPEN) != 0)
                    ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd = -1;
    int watch = -1;
    int count = 0;
};

/// How often one artwork read of the song opens its file (the reader may try more than one reader).
int opensPerArtworkRead(const std::filesystem::path& file, const VRLSongIdentifier& song)
{
    OpenCounter look(file);
    EXPECT_TRUE(look.watching());
    VRLArtworkRetriever::retrieveWithSongInfo(song);
    return look.opens();
}

/// Waits until the host's artwork requests have all been read, and returns how many were made since `before`. The
/// main queue does not run meanwhile, so the host makes no new request.
uint64_t artworkRequestsReadSince(VRLHost& h, uint64_t before)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (h.nowPlayingArtworkReadsInFlight() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(h.nowPlayingArtworkReadsInFlight(), 0) << "artwork still being read";
    return h.nowPlayingArtworkRequests() - before;
}

class VRLHostNextSongOpens : public HostSuite<VRLHostNextSongOpens>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        for (size_t i = 0; i < kOpensSongs.size(); ++i) {
            // Long enough that the first song is still playing at the skip, however slow the machine (the
            // output is paced 32x): its end would move on by itself and open the next songs as well.
            writeToneWav(documents / kOpensSongs[i], 16, 44100.0, 20.0, 400.0 + 100.0 * static_cast<double>(i));
            writeToneWav(documents / kOpensAlbum[i], 16, 44100.0, 20.0, 700.0 + 100.0 * static_cast<double>(i));
        }
    }
};

TEST_F(VRLHostNextSongOpens, TheNextSongIsOpenedOnceToLoadItAndOnceToPlayIt)
{
    VRLHost& h = rig.up();
    const std::vector<VRLSongIdentifier> list = songEntries(kOpensSongs);
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    // The second song no longer reads (bytes that no reader takes), though the library still lists it.
    const std::filesystem::path broken = sandbox->documents() / kOpensSongs[1];
    const std::filesystem::path third = sandbox->documents() / kOpensSongs[2];
    const std::string garbage = "no audio here";
    ASSERT_TRUE(testsupport::writeFile(broken, garbage.data(), garbage.size()));
    // How often one look of the reader factory opens each file (it may try more than one reader).
    OpenCounter brokenLook(broken), thirdLook(third);
    ASSERT_TRUE(brokenLook.watching() && thirdLook.watching());
    EXPECT_EQ(VRLHostSongLoader::openReader(broken.string()), nullptr);
    EXPECT_NE(VRLHostSongLoader::openReader(third.string()), nullptr);
    const int brokenOpensPerLook = brokenLook.opens(), thirdOpensPerLook = thirdLook.opens();
    ASSERT_GE(brokenOpensPerLook, 1);
    ASSERT_GE(thirdOpensPerLook, 1);

    const int thirdOpensPerArtwork = opensPerArtworkRead(third, list[2]);

    OpenCounter brokenOpens(broken), thirdOpens(third);
    const uint64_t requestsBefore = h.nowPlayingArtworkRequests();
    ASSERT_TRUE(h.selectNextSong(true));
    EXPECT_EQ(h.getCurrentSongIdentifier().filePath, kOpensSongs[2]) << "the song that no longer reads is passed over";
    const uint64_t artworkReads = artworkRequestsReadSince(h, requestsBefore);
    EXPECT_EQ(brokenOpens.opens(), brokenOpensPerLook) << "looked at once";
    EXPECT_EQ(thirdOpens.opens(), 2 * thirdOpensPerLook + static_cast<int>(artworkReads) * thirdOpensPerArtwork)
        << "loaded once, and opened once by the song reader (besides " << artworkReads << " artwork reads)";
    EXPECT_TRUE(h.getCurrentPlayer()->hasInput()) << "attached to the player";
}

TEST_F(VRLHostNextSongOpens, AMoveWithinAGaplessSongOpensOnlyFilesThatChanged)
{
    VRLHost& h = rig.up();
    const std::vector<VRLSongIdentifier> album = songEntries(kOpensAlbum, VRLSongListTypeAlbum);
    h.setSongList(album);
    ASSERT_TRUE(h.playSong(album[0], false));
    const std::filesystem::path second = sandbox->documents() / kOpensAlbum[1];
    const std::filesystem::path third = sandbox->documents() / kOpensAlbum[2];
    const int secondOpensPerArtwork = opensPerArtworkRead(second, album[1]);
    OpenCounter secondOpens(second), thirdOpens(third);
    ASSERT_TRUE(secondOpens.watching() && thirdOpens.watching());

    const uint64_t requestsBefore = h.nowPlayingArtworkRequests();
    ASSERT_TRUE(h.selectNextSong(true));
    EXPECT_EQ(h.getCurrentSongIdentifier().filePath, kOpensAlbum[1]);
    const uint64_t artworkReads = artworkRequestsReadSince(h, requestsBefore);
    EXPECT_EQ(secondOpens.opens(), static_cast<int>(artworkReads) * secondOpensPerArtwork)
        << "the song reader holds it open since the load (besides " << artworkReads << " artwork reads)";
    EXPECT_EQ(thirdOpens.opens(), 0);

    // The last file no longer reads: it changed since the load, so it is looked at again, and passed over.
    const std::string garbage = "no audio here";
    ASSERT_TRUE(testsupport::writeFile(third, garbage.data(), garbage.size()));
    thirdOpens.opens(); // the write
    EXPECT_FALSE(h.selectNextSong(true)) << "nothing after it plays";
    EXPECT_GE(thirdOpens.opens(), 1);
    EXPECT_EQ(h.getCurrentSongIdentifier().filePath, kOpensAlbum[1]);
}

} // namespace
