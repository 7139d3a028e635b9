// Row artwork through tickets: the image of a look-up reaches the cell only while the cell still carries the
// ticket of that look-up, on the main thread; a result that arrives after the cell moved on is dropped.
#include "app/browser/VRLArtworkTicket.h"
#include "app/browser/VRLHiResAlbumTracksData.h"
#include "app/browser/VRLHiResFormatsData.h"
#include "app/browser/VRLHiResSongsData.h"

#include "tests/app/browser/HiResBrowserFixture.h"

#include "platform/dispatch/Dispatch.h"

#include <gtest/gtest.h>

namespace
{

// Two songs with distinct pictures, one without, and a cell ticket to fill. The sandbox is
// declared before the library, so it is set up first and outlives it on destruction.
class VRLArtworkTicketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two pictures differ in both size and colour, 12 pixels red against 10 pixels blue,
        // so a test can tell which look-up delivered an image.
        browsertest::writeDsf(sandbox.documents() / "red.dsf", {{"TIT2", "Red"}}, 2822400,
                              browsertest::pngPicture(12, 12, 0xffff0000));
        browsertest::writeDsf(sandbox.documents() / "blue.dsf", {{"TIT2", "Blue"}}, 2822400,
                              browsertest::pngPicture(10, 10, 0xff0000ff));
        browsertest::writeDsf(sandbox.documents() / "bare.dsf", {{"TIT2", "Bare"}});
        // The scan has to follow the writing of the files, and the identifiers can be read only
        // once the scan has found the songs.
        library.scan();
        red = library.song("red.dsf")->identifier();
        blue = library.song("blue.dsf")->identifier();
        bare = library.song("bare.dsf")->identifier();
    }
    /// Waits until every task submitted to the queue so far has run (their main-queue parts are queued then).
    void drainQueue()
    {
        // The queue is serial, so this empty task runs after everything submitted earlier, and
        // sync returns only when it is done. The main queue is not run meanwhile, which leaves
        // finished results waiting there.
        queue->sync([] {});
    }
    static void pump(double seconds)
    {
        // The condition is never true, so the main queue runs for the whole time given. Tests use
        // this to show that nothing is delivered.
        dispatch::runMainQueueUntil([] { return false; }, seconds);
    }
    // Stops as soon as the condition holds, with 10 seconds as the limit, so a result that never
    // comes fails the test instead of hanging it.
    static bool pumpUntil(const std::function<bool()>& done) { return dispatch::runMainQueueUntil(done, 10.0); }

    testsupport::XdgSandbox sandbox;
    browsertest::Library library;
    std::shared_ptr<dispatch::Queue> queue = dispatch::createSerialQueue(
        "org.virelo.player.test.artworkretriever", &dispatch::globalQueue(dispatch::QueuePriority::High));
    // Held by a shared pointer so that a test can release the cell while a request is still
    // pending.
    std::shared_ptr<VRLArtworkTicket> cell = std::make_shared<VRLArtworkTicket>();
    uint64_t red = 0, blue = 0, bare = 0;
};

TEST_F(VRLArtworkTicketTest, TheImageOfTheCurrentTicketIsAppliedOnTheMainThread)
{
    std::vector<juce::Image> applied;
    const auto ticket = cell->issue(red);
    // The callback refers to locals of the test, so the test waits for the delivery before it
    // returns.
    VRLArtworkTicket::request(cell, ticket, *queue, library.get(), {60, 60}, {}, [&](const juce::Image& image) {
        EXPECT_TRUE(dispatch::isMainThread());
        applied.push_back(image);
    });
    ASSERT_TRUE(pumpUntil([&] { return applied.size() == 1; }));
    // The picture keeps its own 12 pixels although 60 by 60 was asked for: a smaller image is not
    // enlarged.
    EXPECT_EQ(applied[0].getWidth(), 12);
    EXPECT_EQ(applied[0].getPixelAt(5, 5), juce::Colour(0xffff0000));
}

TEST_F(VRLArtworkTicketTest, AResultArrivingAfterTheCellWasFilledAgainIsDropped)
{
    std::vector<juce::Colour> applied;
    const auto first = cell->issue(red);
    VRLArtworkTicket::request(cell, first, *queue, library.get(), {60, 60}, {},
                              [&](const juce::Image& image) { applied.push_back(image.getPixelAt(1, 1)); });
    drainQueue();                          // the red look-up is done and its result waits on the main queue
    const auto second = cell->issue(blue); // the cell is reused for another row before the result lands
    EXPECT_FALSE(cell->matches(first));
    EXPECT_TRUE(cell->matches(second));
    // Gives the waiting red result its chance to run. Without this the list would be empty simply
    // because nothing had been delivered yet.
    pump(0.05);
    EXPECT_TRUE(applied.empty()) << "the red result no longer matches the cell";

    VRLArtworkTicket::request(cell, second, *queue, library.get(), {60, 60}, {},
                              [&](const juce::Image& image) { applied.push_back(image.getPixelAt(1, 1)); });
    ASSERT_TRUE(pumpUntil([&] { return applied.size() == 1; }));
    EXPECT_EQ(applied[0], juce::Colour(0xff0000ff));
}

TEST_F(VRLArtworkTicketTest, TheSameRowFilledAgainGetsOnlyTheLatestResult)
{
    int applied = 0;
    const auto first = cell->issue(red);
    VRLArtworkTicket::request(cell, first, *queue, library.get(), {60, 60}, {}, [&](const juce::Image&) { ++applied; });
    drainQueue();
    // The song identifier equals that of the first ticket, so comparing identifiers alone would
    // let the older result through.
    const auto second = cell->issue(red); // same song, new fill: the generation tells them apart
    EXPECT_FALSE(cell->matches(first));
    VRLArtworkTicket::request(cell, second, *queue, library.get(), {60, 60}, {},
                              [&](const juce::Image&) { ++applied; });
    ASSERT_TRUE(pumpUntil([&] { return applied == 1; }));
    // Keeps running after the first delivery, because a count of one could still grow to two if
    // the results of both requests were applied.
    pump(0.05);
    EXPECT_EQ(applied, 1);
}

TEST_F(VRLArtworkTicketTest, AnInvalidatedOrReleasedCellGetsNothing)
{
    int applied = 0;
    auto ticket = cell->issue(red);
    VRLArtworkTicket::request(cell, ticket, *queue, library.get(), {60, 60}, {},
                              [&](const juce::Image&) { ++applied; });
    drainQueue();
    // Here no new ticket is issued: invalidating alone has to make the outstanding ticket stale.
    cell->invalidate();
    pump(0.05);
    EXPECT_EQ(applied, 0);

    ticket = cell->issue(red);
    VRLArtworkTicket::request(cell, ticket, *queue, library.get(), {60, 60}, {},
                              [&](const juce::Image&) { ++applied; });
    drainQueue();
    // Drops the fixture's pointer while the result is still queued. The cell is null from here on,
    // so this step has to be the last one in the test.
    cell.reset();
    pump(0.05);
    EXPECT_EQ(applied, 0);
}

TEST_F(VRLArtworkTicketTest, ASongWithoutArtworkGetsTheFallbackOrNothing)
{
    std::vector<juce::Image> applied;
    auto ticket = cell->issue(bare);
    VRLArtworkTicket::request(cell, ticket, *queue, library.get(), {60, 60}, {},
                              [&](const juce::Image& image) { applied.push_back(image); });
    drainQueue();
    // The look-up has already finished, so running the main queue now would bring out any callback
    // made for a song without a picture.
    pump(0.05);
    EXPECT_TRUE(applied.empty()) << "no image and no fallback: the default shown at fill time stays";

    // Three pixels wide and green, unlike either file's picture, so the checks below can only be
    // met by the fallback.
    juce::Image fallback(juce::Image::RGB, 3, 3, true);
    fallback.clear(fallback.getBounds(), juce::Colours::green);
    // The fallback travels the same way as a found image, so it too needs a ticket that is current
    // when it arrives.
    ticket = cell->issue(bare);
    VRLArtworkTicket::request(cell, ticket, *queue, library.get(), {60, 60}, fallback,
                              [&](const juce::Image& image) { applied.push_back(image); });
    ASSERT_TRUE(pumpUntil([&] { return applied.size() == 1; }));
    EXPECT_EQ(applied[0].getWidth(), 3);
    EXPECT_EQ(applied[0].getPixelAt(1, 1), juce::Colours::green);
}

} // namespace

namespace
{

TEST(VRLHiResArtworkQueueTest, EachListHasItsLabelledQueue)
{
    browsertest::MemoryLibrary memory;
    VRLHiResSongsData songs(memory, false, nullptr);
    EXPECT_EQ(songs.serialQueue().label(), "org.virelo.player.hiressongs.artworkretriever");
    VRLHiResFormatsData formats(memory);
    EXPECT_EQ(formats.serialQueue().label(), "org.virelo.player.formats.artworkretriever");
    VRLHiResAlbumTracksData one(memory, nullptr, VRLHiResAlbumTracksData::Variant::Artists, {});
    VRLHiResAlbumTracksData two(memory, nullptr, VRLHiResAlbumTracksData::Variant::Formats, {});
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the label varies per object and is not compared with a fixed text.
    EXPECT_EQ(one.serialQueue().label().rfind("org.virelo.player.hiresartistsalbum.artworkretriever.0x", 0), 0u);
    // Two track lists existing at the same time must have different labels, so their queues can be
    // told apart.
    EXPECT_NE(one.serialQueue().label(), two.serialQueue().label());
}

} // namespace
