// The track lists' format look-ups under load: many look-ups queued from the main thread while it keeps reading
// the cache; every result lands in the cache on the main thread, is applied only where the row still shows its
// song, and matches the file's kind.
#include "tests/app/browser/MediaBrowserTestSupport.h"

#include "app/browser/VRLiPodLibrarySongsData.h"

using namespace browsertest;
using namespace hosttest;

namespace
{

class VRLMediaFormatLookupThreads : public MediaSuite<VRLMediaFormatLookupThreads>
{
};

TEST_F(VRLMediaFormatLookupThreads, ManyLookUpsFillTheCacheOnTheMainThreadWithEachSongsFormat)
{
    VRLiPodLibrarySongsData data(englishHeads());
    std::map<uint64_t, std::string> expected;
    for (const VRLSongInfo& song : data.allRecords()) {
        const std::string url = song.songInfo().filePath;
        const std::string kind = url.find(".flac") != std::string::npos  ? "FLAC"
                                 : url.find(".mp3") != std::string::npos ? "MP3"
                                                                         : "WAV";
        expected[song.songInfo().songID] = kind;
    }
    ASSERT_EQ(expected.size(), 10u);

    // Each round queues every row; odd rounds pretend every cell was reused meanwhile.
    int applied = 0;
    int appliedOffMain = 0;
    for (int round = 0; round < 20; ++round) {
        for (int64_t s = 0; s < data.numberOfSections(); ++s) {
            for (int64_t r = 0; r < data.numberOfRows(s); ++r) {
                const uint64_t id = data.retrieveSongInfo(s, r)->songInfo().songID;
                data.lookUpFormat(
                    s, r, [round, id](uint64_t shown) { return round % 2 == 0 && shown == id; },
                    [&, id](const std::string& format) {
                        ++applied;
                        appliedOffMain += dispatch::isMainThread() ? 0 : 1;
                        EXPECT_EQ(format, expected[id]);
                    });
                (void)data.formatText(s, r); // the main thread reads while the queue works
            }
        }
        pump(0.001);
    }
    ASSERT_TRUE(pumpUntil([&] { return applied == 10 * 10; }));
    pump(0.1);
    EXPECT_EQ(applied, 100) << "only the rounds whose rows still showed their songs";
    EXPECT_EQ(appliedOffMain, 0);
    for (int64_t s = 0; s < data.numberOfSections(); ++s)
        for (int64_t r = 0; r < data.numberOfRows(s); ++r)
            EXPECT_EQ(data.formatText(s, r), expected[data.retrieveSongInfo(s, r)->songInfo().songID]);
}

} // namespace
