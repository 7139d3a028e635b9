// The player page: what it shows after awake, the requests each control and event sends, and how replies are
// applied (only changes touch the controls; values of the wrong type change nothing; artwork that does not
// decode shows the no-artwork image).
#include "watch/InterfaceController.h"
#include "platform/watchkit/WKDarwinNotificationCenter.h"
#include "tests/support/ParamName.h"
#include "tests/watch/WatchRemoteTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace watchremotetest;
using watchkit::WKDarwinNotificationCenter;

// Carries the application identifier, the category "Player" and the final dot, so a test appends a
// bare event name: kPrefix + "volumeChanged" gives "org.virelo.player.Player.volumeChanged". The
// handler tests and the observer test share it, so a renamed category needs one change here, plus
// the near-miss names written out in the Names cases.
const std::string kPrefix = "org.virelo.player.Player.";

// Each test starts with a page that is awake but not active: it observes no events and has sent
// nothing. Nothing here hands the parent to the page, yet the page's requests turn up in
// parent.sent, and a test answers them itself, so no reply comes until the test asks for one.
class InterfaceControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { page.awakeWithContext({}); }

    /// Activates the page and answers "activate" with a full reply.
    void activateWith(const Dictionary& reply)
    {
        // Activation has to come first, because it sends the request that the reply answers. The
        // ASSERT leaves just this helper when it fails: the calling test goes on, with a page that
        // got no reply.
        page.willActivate();
        ASSERT_EQ(parent.commands().back(), "activate");
        parent.reply(reply);
    }

    /// Everything a reply can change, to compare before and after.
    struct Shown {
        // The play button stands for the three transport buttons here. HiddenCase tests check that
        // rewind and fast forward follow it.
        bool transportHidden, sliderHidden;
        std::string title, artist, playImage, background;
        float slider;
        // Compares member by member, the slider exactly and without tolerance. A NaN that reached
        // the slider would be unequal even to itself, so the comparison would fail, as the
        // not-a-number volume case needs.
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const
    {
        // The values fill Shown by position. Title, artist and the two image names are all
        // strings, so a swapped pair would still compile; keep this order equal to the declaration
        // above. The images are compared by name, not by pixels.
        return {page.playButton->isHidden(),
                page.volumeSlider->isHidden(),
                page.currentSongTitleLabel->text(),
                page.currentSongArtistLabel->text(),
                page.playButtonImage->image().name(),
                page.containerGroup->backgroundImage().name(),
                page.volumeSlider->value()};
    }

    // The parent is declared before the page, so it is built first and destroyed last. It
    // therefore still exists while the page is being torn down.
    RecordingParent parent;
    InterfaceController page;
};

TEST_F(InterfaceControllerTest, AwakeStartsWithHiddenControlsEmptyTextsAndThePlayImage)
{
    EXPECT_FALSE(page.playing);
    EXPECT_FALSE(page.enableTransport);
    EXPECT_FALSE(page.enableVolume);
    // The stored level and the slider start alike at full, 1.0. The level in activateReply is 0.5,
    // so a test that activates with it sees a real change.
    EXPECT_EQ(page.masterLevelValue, 1.0f);
    EXPECT_TRUE(page.playButton->isHidden());
    EXPECT_TRUE(page.rewindButton->isHidden());
    EXPECT_TRUE(page.fastForwardButton->isHidden());
    EXPECT_TRUE(page.volumeSlider->isHidden());
    EXPECT_EQ(page.currentSongTitleLabel->text(), "");
    EXPECT_EQ(page.currentSongArtistLabel->text(), "");
    EXPECT_EQ(page.volumeSlider->value(), 1.0f);
    EXPECT_EQ(page.playButtonImage->image().name(), "playButton_play");
    EXPECT_EQ(page.volumeSlider->color(), juce::Colour(86, 212, 253));
    EXPECT_EQ(page.currentSongTitleLabel->textColor(), juce::Colour(86, 212, 253));
    // Both button images are cached on the device under their names, 28 x 28 points.
    const watchkit::WKInterfaceDevice& device = watchkit::WKInterfaceDevice::currentDevice();
    // These are ASSERTs because a null pointer must stop the test here: the cached stop image is
    // dereferenced just below.
    ASSERT_NE(device.cachedImage("playButton_play"), nullptr);
    ASSERT_NE(device.cachedImage("playButton_stop"), nullptr);
    EXPECT_EQ(device.cachedImage("playButton_stop")->pointBounds(), juce::Rectangle<float>(0, 0, 28, 28));
    EXPECT_TRUE(parent.sent.empty()) << "awake sends nothing";
}

// Checks both halves of the activation cycle: what willActivate sets up, didDeactivate must undo,
// leaving no observer registered under this page's address.
TEST_F(InterfaceControllerTest, ActivationObservesTheFourEventsThenAsksForEverything)
{
    page.willActivate();
    const std::vector<std::string> observed = WKDarwinNotificationCenter::darwinNotifyCenter().observedNames(&page);
    // The vectors are compared element by element, so the order of the names counts as well as
    // their number.
    EXPECT_EQ(observed, (std::vector<std::string>{kPrefix + "playingStatusChanged", kPrefix + "currentTrackChanged",
                                                  kPrefix + "artworkChanged", kPrefix + "volumeChanged"}));
    // One request is enough to fill the page: activation does not send a separate retrieve command
    // for each of the four events.
    ASSERT_EQ(parent.sent.size(), 1u);
    EXPECT_EQ(parent.sent[0].request, (Dictionary{{"command", PropertyValue("activate")}}));

    page.didDeactivate();
    EXPECT_EQ(parent.commands().back(), "deactivate");
    EXPECT_TRUE(WKDarwinNotificationCenter::darwinNotifyCenter().observedNames(&page).empty());
    parent.reply({}); // an empty reply to "deactivate" changes nothing
    EXPECT_TRUE(page.playButton->isHidden());
}

TEST_F(InterfaceControllerTest, TheActivateReplyFillsEveryControl)
{
    // The last argument marks the player as playing, which is why the play button is expected to
    // show the stop image further down.
    Dictionary reply = activateReply("Clair de Lune", "Debussy", true);
    reply["artwork"] = PropertyValue(base64Of(pngOf(juce::Colours::orange)));
    activateWith(reply);
    EXPECT_FALSE(page.playButton->isHidden());
    EXPECT_FALSE(page.rewindButton->isHidden());
    EXPECT_FALSE(page.fastForwardButton->isHidden());
    EXPECT_FALSE(page.volumeSlider->isHidden());
    EXPECT_EQ(page.currentSongTitleLabel->text(), "Clair de Lune");
    EXPECT_EQ(page.currentSongArtistLabel->text(), "Debussy");
    EXPECT_EQ(page.playButtonImage->image().name(), "playButton_stop");
    EXPECT_FLOAT_EQ(page.volumeSlider->value(), 0.5f);
    const juce::Image& background = page.containerGroup->backgroundImage().pixels();
    ASSERT_TRUE(background.isValid());
    // The picture is 80 pixels wide and 40 points wide, so it is shown at 2 pixels per point.
    // getPixelAt takes pixels, whereas pointBounds gives points: pixel (40, 50) lies well inside
    // the picture, not at its lower right corner.
    EXPECT_EQ(background.getWidth(), 80);
    EXPECT_EQ(background.getPixelAt(40, 50), juce::Colours::orange);
    EXPECT_EQ(page.containerGroup->backgroundImage().pointBounds(), juce::Rectangle<float>(0, 0, 40, 50));
}

// Equal text on the screen would not show whether a control had been written again, so the test
// counts updates instead. It takes the counts after activation, repeats the same values by two
// routes, and expects the counts to stand still.
TEST_F(InterfaceControllerTest, AnIdenticalReplyTouchesNoControl)
{
    activateWith(activateReply("Song", "Artist"));
    const int title = page.currentSongTitleLabel->updateCount();
    const int artist = page.currentSongArtistLabel->updateCount();
    const int slider = page.volumeSlider->updateCount();
    const int play = page.playButton->updateCount();
    const int image = page.playButtonImage->updateCount();

    // The first route is the event, request and reply; the second, below, hands a full dictionary
    // straight to updateCurrentSongInfo. Both have to leave the controls untouched.
    page.notificationHandler(kPrefix + "currentTrackChanged");
    parent.reply({{"playable", PropertyValue(true)},
                  {"volumeEnable", PropertyValue(true)},
                  {"songTitle", PropertyValue("Song")},
                  {"artist", PropertyValue("Artist")}});
    const Dictionary again = activateReply("Song", "Artist");
    page.updateCurrentSongInfo(&again);

    EXPECT_EQ(page.currentSongTitleLabel->updateCount(), title);
    EXPECT_EQ(page.currentSongArtistLabel->updateCount(), artist);
    EXPECT_EQ(page.volumeSlider->updateCount(), slider);
    EXPECT_EQ(page.playButton->updateCount(), play);
    EXPECT_EQ(page.playButtonImage->updateCount(), image);

    // A change touches only its control.
    const Dictionary other = {{"songTitle", PropertyValue("Other")}, {"artist", PropertyValue("Artist")}};
    // The reply carries a new title and the old artist, so the title's count rises by exactly one
    // while the artist's stays, although both keys were present.
    page.updateCurrentSongInfo(&other);
    EXPECT_EQ(page.currentSongTitleLabel->updateCount(), title + 1);
    EXPECT_EQ(page.currentSongArtistLabel->updateCount(), artist);
}

// The expected values follow two rules: the buttons are hidden when playable is false, and the
// slider is hidden unless playable and volumeEnable are both true. With playable false and
// volumeEnable true, the slider stays hidden.
struct HiddenCase {
    const char* name;
    bool playable;
    bool volumeEnable;
    bool buttonsHidden;
    bool sliderHidden;
    const char* title;  ///< the title shown afterwards
    const char* artist; ///< the artist shown afterwards
};

// Takes WithParamInterface rather than TestWithParam, because the base fixture already derives
// from ::testing::Test and TestWithParam would bring in a second copy of it. The other
// parameterised fixtures below do the same.
class InterfaceControllerHiddenTest : public InterfaceControllerTest, public ::testing::WithParamInterface<HiddenCase>
{
};

TEST_P(InterfaceControllerHiddenTest, ButtonsFollowPlayableAndTheSliderNeedsBoth)
{
    const HiddenCase& c = GetParam();
    // From the opposite state, so that each flag really changes on the way.
    activateWith(activateReply("Song", "Artist"));
    // The reply has neither songTitle nor artist. Where the texts end up empty, it is playable
    // being false that cleared them, and where playable is true the missing keys leave "Song" and
    // "Artist" in place.
    const Dictionary reply = {{"playable", PropertyValue(c.playable)}, {"volumeEnable", PropertyValue(c.volumeEnable)}};
    page.updateCurrentSongInfo(&reply);
    EXPECT_EQ(page.playButton->isHidden(), c.buttonsHidden);
    EXPECT_EQ(page.rewindButton->isHidden(), c.buttonsHidden);
    EXPECT_EQ(page.fastForwardButton->isHidden(), c.buttonsHidden);
    EXPECT_EQ(page.volumeSlider->isHidden(), c.sliderHidden);
    // With nothing playable the player has no song: the page shows none, as at its start.
    EXPECT_EQ(page.currentSongTitleLabel->text(), c.title);
    EXPECT_EQ(page.currentSongArtistLabel->text(), c.artist);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, InterfaceControllerHiddenTest,
    ::testing::Values(HiddenCase{"NothingPlayable", false, false, true, true, "", ""},
                      HiddenCase{"VolumeButNothingPlayable", false, true, true, true, "", ""},
                      HiddenCase{"PlayableVolumeNotEditable", true, false, false, true, "Song", "Artist"},
                      HiddenCase{"PlayableWithVolume", true, true, false, false, "Song", "Artist"}),
    testsupport::byName);

// Compares two pages: one that had a song, artwork and a playing state and then lost them through
// events, and one that never had a song. Both talk to the same parent, so requests are cleared
// between the phases to keep the replies with the right page.
TEST_F(InterfaceControllerTest, WhenNothingIsLeftToPlayThePageShowsNoSongAsAtItsStart)
{
    Dictionary reply = activateReply("Song", "Artist", true);
    reply["artwork"] = PropertyValue(base64Of(pngOf(juce::Colours::orange)));
    activateWith(reply);
    // Deactivating first ends the page's observing and lets the later willActivate start a new
    // cycle, with its own "activate" request to answer.
    page.didDeactivate();
    parent.sent.clear();
    // The page as it starts with a player that has no song (an empty library).
    InterfaceController fresh;
    fresh.awakeWithContext({});
    fresh.willActivate();
    parent.reply({{"playable", PropertyValue(false)},
                  {"volumeEnable", PropertyValue(true)},
                  {"playing", PropertyValue(false)},
                  {"masterVolume", PropertyValue(0.5)},
                  {"artwork", PropertyValue(nullptr)}});
    parent.sent.clear();

    // The list ran out: the player stops with no current song, and tells the page the way the bridge does.
    page.willActivate();
    // Answers the second activation with the same dictionary as the first, which brings the page
    // back to a playing song with artwork.
    parent.reply(reply);
    // Without visible buttons at this point, finding them hidden at the end would prove nothing
    // about the events in between.
    ASSERT_FALSE(page.playButton->isHidden());
    // The events go to this page's handler directly. The other page is still active, so posting
    // them through the notification centre would make it send requests too, and the replies could
    // go to the wrong page.
    page.notificationHandler(kPrefix + "playingStatusChanged");
    parent.reply(
        {{"playable", PropertyValue(false)}, {"volumeEnable", PropertyValue(true)}, {"playing", PropertyValue(false)}});
    page.notificationHandler(kPrefix + "currentTrackChanged");
    // The track reply names no title and no artist; the page has to clear both texts because
    // nothing is playable.
    parent.reply({{"playable", PropertyValue(false)}, {"volumeEnable", PropertyValue(true)}});
    page.notificationHandler(kPrefix + "artworkChanged");
    parent.reply({{"artwork", PropertyValue(nullptr)}});

    // Covers all three buttons, unlike Shown, and turns the hidden flags into words so that a
    // failed comparison can be read from the two printed lists. The slider's value is left out;
    // its visibility is compared.
    const auto shownBy = [](const InterfaceController& p) {
        return std::vector<std::string>{p.currentSongTitleLabel->text(),
                                        p.currentSongArtistLabel->text(),
                                        p.playButton->isHidden() ? "hidden" : "shown",
                                        p.rewindButton->isHidden() ? "hidden" : "shown",
                                        p.fastForwardButton->isHidden() ? "hidden" : "shown",
                                        p.volumeSlider->isHidden() ? "hidden" : "shown",
                                        p.playButtonImage->image().name(),
                                        p.containerGroup->backgroundImage().name()};
    };
    // The first comparison ties the two pages together, and the second fixes the actual values, so
    // the test also fails if both pages are wrong in the same way.
    EXPECT_EQ(shownBy(page), shownBy(fresh));
    EXPECT_EQ(shownBy(page), (std::vector<std::string>{"", "", "hidden", "hidden", "hidden", "hidden",
                                                       "playButton_play", "vRLWK-NoArtwork"}));
    // No control acts.
    parent.sent.clear();
    // Taps on hidden buttons must not reach the parent, even though this page is active.
    page.playButton->performTap();
    page.fastForwardButton->performTap();
    page.rewindButton->performTap();
    EXPECT_TRUE(parent.sent.empty());

    // A song again: the page shows it.
    page.notificationHandler(kPrefix + "currentTrackChanged");
    parent.reply({{"playable", PropertyValue(true)},
                  {"volumeEnable", PropertyValue(true)},
                  {"songTitle", PropertyValue("Next")},
                  {"artist", PropertyValue("Artist")}});
    EXPECT_EQ(page.currentSongTitleLabel->text(), "Next");
    EXPECT_EQ(page.currentSongArtistLabel->text(), "Artist");
    EXPECT_FALSE(page.playButton->isHidden());
}

// A null artwork value is an instruction to drop the picture, unlike a missing key, which leaves
// the background alone. A decoded picture is put up first so that the replacement can be seen.
TEST_F(InterfaceControllerTest, NullArtworkShowsTheNoArtworkImage)
{
    Dictionary reply = activateReply("Song", "Artist");
    reply["artwork"] = PropertyValue(base64Of(pngOf(juce::Colours::green)));
    activateWith(reply);
    ASSERT_TRUE(page.containerGroup->backgroundImage().pixels().isValid());
    const Dictionary none = {{"artwork", PropertyValue(nullptr)}};
    page.updateCurrentSongInfo(&none);
    EXPECT_EQ(page.containerGroup->backgroundImage().name(), "vRLWK-NoArtwork");
    EXPECT_TRUE(page.containerGroup->backgroundImage().isValid()) << "the bundle's image was found";
}

// The cases form two groups. Text that yields no picture replaces the old one with the no-artwork
// image, while a number, boolean or array is ignored and the old picture stays.
struct ArtworkCase {
    const char* name;
    PropertyValue value;
    const char* expectedImageName; // "" keeps the decoded picture shown before
};

class InterfaceControllerArtworkTest : public InterfaceControllerTest, public ::testing::WithParamInterface<ArtworkCase>
{
};

// The base64 text itself is well formed, so this case gets past the text decoding and fails at the
// picture.
std::string brokenPng()
{
    std::vector<uint8_t> bytes = pngOf(juce::Colours::red);
    bytes.resize(bytes.size() / 2); // the header survives, the pixels are cut
    return base64Of(bytes);
}

std::string hugePngHeader()
{
    // A PNG header that claims 100000 x 100000 pixels: refused before decoding.
    std::vector<uint8_t> bytes = pngOf(juce::Colours::red, 4, 4);
    const uint8_t big[] = {0x00, 0x01, 0x86, 0xA0};
    // In a PNG the width starts at byte 16 and the height at byte 20, after the 8-byte signature
    // and the 8 bytes of chunk length and type. Both are big-endian: 65536 + 134 x 256 + 160 =
    // 100000. The file itself stays as small as a 4 x 4 picture.
    std::copy(big, big + 4, bytes.begin() + 16);
    std::copy(big, big + 4, bytes.begin() + 20);
    return base64Of(bytes);
}

TEST_P(InterfaceControllerArtworkTest, ArtworkThatDoesNotDecodeShowsTheNoArtworkImage)
{
    const ArtworkCase& c = GetParam();
    Dictionary reply = activateReply("Song", "Artist");
    reply["artwork"] = PropertyValue(base64Of(pngOf(juce::Colours::blue)));
    activateWith(reply);
    const Dictionary artwork = {{"artwork", c.value}};
    page.updateCurrentSongInfo(&artwork);
    // An empty expected name means that the blue picture from activation must survive. Its pixels
    // are checked, because the point is that the same picture is still there.
    if (std::string(c.expectedImageName).empty()) {
        ASSERT_TRUE(page.containerGroup->backgroundImage().pixels().isValid());
        EXPECT_EQ(page.containerGroup->backgroundImage().pixels().getPixelAt(1, 1), juce::Colours::blue);
    } else {
        EXPECT_EQ(page.containerGroup->backgroundImage().name(), c.expectedImageName);
    }
}

// The 70000 letters in the limit case are well-formed base64, since 70000 is 4 x 17500 and A
// belongs to the alphabet, so the text is not refused for its characters. Empty text counts as
// text without a picture, not as a missing key.
INSTANTIATE_TEST_SUITE_P(
    Values, InterfaceControllerArtworkTest,
    ::testing::Values(ArtworkCase{"BrokenPng", PropertyValue(brokenPng()), "vRLWK-NoArtwork"},
                      ArtworkCase{"NotBase64", PropertyValue("%%% not base64 %%%"), "vRLWK-NoArtwork"},
                      ArtworkCase{"NotAPicture", PropertyValue(base64Of({'h', 'e', 'l', 'l', 'o'})), "vRLWK-NoArtwork"},
                      ArtworkCase{"EmptyText", PropertyValue(""), "vRLWK-NoArtwork"},
                      ArtworkCase{"HugeDimensions", PropertyValue(hugePngHeader()), "vRLWK-NoArtwork"},
                      ArtworkCase{"OverTheMessageLimit", PropertyValue(std::string(70000, 'A')), "vRLWK-NoArtwork"},
                      ArtworkCase{"ANumberIsNoArtwork", PropertyValue(42), ""},
                      ArtworkCase{"ABooleanIsNoArtwork", PropertyValue(true), ""},
                      ArtworkCase{"AnArrayIsNoArtwork", PropertyValue(PropertyValue::Array{PropertyValue(1)}), ""}),
    testsupport::byName);

// Each case puts one value under one key, so a change on the page can be traced to that key alone.
struct HostileCase {
    const char* name;
    const char* key;
    PropertyValue value;
};

class InterfaceControllerHostileTest : public InterfaceControllerTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(InterfaceControllerHostileTest, AValueOfTheWrongTypeChangesNothing)
{
    // The starting state is chosen so that a lenient conversion would show: playing is false, so
    // taking 1 as true would flip it; the page is playable, so taking 0 as false would hide the
    // buttons; the level is 0.5, so reading true or "0.9" as a number would move the slider.
    activateWith(activateReply("Song", "Artist", false));
    const Shown before = shown();
    // The stored flags are compared as well as the controls, because a wrong value could slip into
    // the state without showing until a later reply.
    const bool transport = page.enableTransport, volume = page.enableVolume, playing = page.playing;
    const Dictionary reply = {{GetParam().key, GetParam().value}};
    page.updateCurrentSongInfo(&reply);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(page.enableTransport, transport);
    EXPECT_EQ(page.enableVolume, volume);
    EXPECT_EQ(page.playing, playing);
    EXPECT_EQ(page.cachedSongTitle, "Song");
    EXPECT_FLOAT_EQ(page.masterLevelValue, 0.5f);
}

// Null has no special meaning for these keys: a null artist, playable or masterVolume is ignored,
// whereas a null artwork clears the picture. NaN and infinity have the right type but are not
// finite, so they are ignored too rather than clamped.
INSTANTIATE_TEST_SUITE_P(
    Values, InterfaceControllerHostileTest,
    ::testing::Values(
        HostileCase{"PlayableAsText", "playable", PropertyValue("NO")},
        HostileCase{"PlayableAsZero", "playable", PropertyValue(0)},
        HostileCase{"PlayableNull", "playable", PropertyValue(nullptr)},
        HostileCase{"VolumeEnableAsHugeNumber", "volumeEnable", PropertyValue(1e300)},
        HostileCase{"PlayingAsOne", "playing", PropertyValue(1)},
        HostileCase{"PlayingAsDictionary", "playing", PropertyValue(Dictionary{{"x", PropertyValue(true)}})},
        HostileCase{"TitleAsNumber", "songTitle", PropertyValue(42)},
        HostileCase{"TitleAsArray", "songTitle", PropertyValue(PropertyValue::Array{PropertyValue("a")})},
        HostileCase{"ArtistNull", "artist", PropertyValue(nullptr)},
        HostileCase{"VolumeAsBoolean", "masterVolume", PropertyValue(true)},
        HostileCase{"VolumeAsText", "masterVolume", PropertyValue("0.9")},
        HostileCase{"VolumeNotANumber", "masterVolume", PropertyValue(std::numeric_limits<double>::quiet_NaN())},
        HostileCase{"VolumeInfinite", "masterVolume", PropertyValue(std::numeric_limits<double>::infinity())},
        HostileCase{"VolumeNull", "masterVolume", PropertyValue(nullptr)}),
    testsupport::byName);

// The expected results all differ from the 0.5 set by activation, so a level that was ignored
// instead of clamped would fail its case.
struct LevelCase {
    const char* name;
    PropertyValue value;
    float shown;
};

class InterfaceControllerLevelTest : public InterfaceControllerTest, public ::testing::WithParamInterface<LevelCase>
{
};

// Accepts integers as well as doubles and limits them to 0 to 1: -7.5 becomes 0 and 1e300 becomes
// 1. The value 1e300 is finite as a double but too large for a float, so it must not be mistaken
// for infinity and dropped.
TEST_P(InterfaceControllerLevelTest, FiniteLevelsAreClampedToTheSliderRange)
{
    activateWith(activateReply("Song", "Artist"));
    const Dictionary reply = {{"masterVolume", GetParam().value}};
    page.updateCurrentSongInfo(&reply);
    EXPECT_FLOAT_EQ(page.volumeSlider->value(), GetParam().shown);
    // The slider and the stored level must both hold the clamped value, or later comparisons would
    // start from different numbers.
    EXPECT_FLOAT_EQ(page.masterLevelValue, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Values, InterfaceControllerLevelTest,
                         ::testing::Values(LevelCase{"Quarter", PropertyValue(0.25), 0.25f},
                                           LevelCase{"IntegerOne", PropertyValue(1), 1.0f},
                                           LevelCase{"IntegerZero", PropertyValue(0), 0.0f},
                                           LevelCase{"HugeIsFull", PropertyValue(1e300), 1.0f},
                                           LevelCase{"HugeIntegerIsFull", PropertyValue(INT64_MAX), 1.0f},
                                           LevelCase{"NegativeIsSilent", PropertyValue(-7.5), 0.0f}),
                         testsupport::byName);

// Covers three ways of getting no data: a failed request, an empty reply and a null dictionary.
// updateCurrentSongInfo has to accept a null pointer, which is also what a reply handler is given
// on failure.
TEST_F(InterfaceControllerTest, AFailedRequestAndAMissingKeyLeaveThePageAlone)
{
    activateWith(activateReply("Song", "Artist"));
    const Shown before = shown();
    page.doForwardAction();
    parent.fail("timeout");
    EXPECT_EQ(shown(), before);
    page.doBackwardAction();
    parent.reply({});
    EXPECT_EQ(shown(), before);
    page.updateCurrentSongInfo(nullptr);
    EXPECT_EQ(shown(), before);
}

struct ControlCase {
    const char* name;
    // The cases are built before the fixture's page exists, so the action takes the page as an
    // argument instead of capturing one.
    std::function<void(InterfaceController&)> use;
    Dictionary request;
};

class InterfaceControllerRequestTest : public InterfaceControllerTest, public ::testing::WithParamInterface<ControlCase>
{
};

// The page is activated first because hidden controls send nothing. Whole dictionaries are
// compared, so an extra key in a request fails the test just as a wrong command does.
TEST_P(InterfaceControllerRequestTest, EachControlSendsItsRequest)
{
    activateWith(activateReply("Song", "Artist"));
    // Removes what activation left behind, so that the single request counted below comes from the
    // control or event.
    parent.sent.clear();
    GetParam().use(page);
    ASSERT_EQ(parent.sent.size(), 1u);
    EXPECT_EQ(parent.sent[0].request, GetParam().request);
}

// The slider case widens 0.3f to double instead of writing 0.3, because the two differ (0.3f is
// about 0.3000000119) and the request is compared exactly. Each event asks for its own part of the
// state, for example volumeChanged for the volume alone.
INSTANTIATE_TEST_SUITE_P(
    Controls, InterfaceControllerRequestTest,
    ::testing::Values(
        ControlCase{"Play", [](InterfaceController& p) { p.playButton->performTap(); },
                    Dictionary{{"command", PropertyValue("play")}}},
        ControlCase{"FastForward", [](InterfaceController& p) { p.fastForwardButton->performTap(); },
                    Dictionary{{"command", PropertyValue("forward")}}},
        ControlCase{"Rewind", [](InterfaceController& p) { p.rewindButton->performTap(); },
                    Dictionary{{"command", PropertyValue("backward")}}},
        ControlCase{"Slider", [](InterfaceController& p) { p.volumeSlider->userSetValue(0.3f); },
                    Dictionary{{"command", PropertyValue("setMasterVolume")},
                               {"masterVolume", PropertyValue(static_cast<double>(0.3f))}}},
        ControlCase{"PlayingStatusEvent",
                    [](InterfaceController& p) { p.notificationHandler(kPrefix + "playingStatusChanged"); },
                    Dictionary{{"command", PropertyValue("retrievePlayingState")}}},
        ControlCase{"CurrentTrackEvent",
                    [](InterfaceController& p) { p.notificationHandler(kPrefix + "currentTrackChanged"); },
                    Dictionary{{"command", PropertyValue("retrieveCurrentTrack")}}},
        ControlCase{"ArtworkEvent", [](InterfaceController& p) { p.notificationHandler(kPrefix + "artworkChanged"); },
                    Dictionary{{"command", PropertyValue("retrieveArtwork")}}},
        ControlCase{"VolumeEvent", [](InterfaceController& p) { p.notificationHandler(kPrefix + "volumeChanged"); },
                    Dictionary{{"command", PropertyValue("retrieveVolume")}}}),
    testsupport::byName);

// The page is awake but has had no reply, so its controls are still hidden. The slider obeys the
// same rule as the buttons: a value set while it is hidden is not sent.
TEST_F(InterfaceControllerTest, HiddenButtonsSendNothing)
{
    page.playButton->performTap();
    page.volumeSlider->userSetValue(0.2f);
    EXPECT_TRUE(parent.sent.empty());
}

TEST_F(InterfaceControllerTest, TheSliderMovesBackOnlyWithALaterVolumeReply)
{
    activateWith(activateReply("Song", "Artist"));
    page.volumeSlider->userSetValue(0.8f);
    // The stored level follows the user at once, without waiting for a reply. If it stayed at 0.5,
    // a later reply of 0.5 could pass for no change and leave the slider at 0.8.
    EXPECT_FLOAT_EQ(page.masterLevelValue, 0.8f);
    parent.reply({}); // the reply to setMasterVolume
    EXPECT_FLOAT_EQ(page.volumeSlider->value(), 0.8f);
    page.notificationHandler(kPrefix + "volumeChanged");
    parent.reply({{"masterVolume", PropertyValue(0.4)}});
    EXPECT_FLOAT_EQ(page.volumeSlider->value(), 0.4f);
}

struct EventCase {
    const char* name;
    std::string notification;
    const char* command; // "" when nothing is sent
};

class InterfaceControllerEventTest : public InterfaceControllerTest, public ::testing::WithParamInterface<EventCase>
{
};

// Calls the handler on a page that was never activated, so parent.sent starts empty and the first
// command, if there is one, comes from this notification.
TEST_P(InterfaceControllerEventTest, OnlyThePlayerEventsOfThisApplicationAreFollowed)
{
    page.notificationHandler(GetParam().notification);
    if (std::string(GetParam().command).empty()) {
        EXPECT_TRUE(parent.sent.empty());
    } else {
        ASSERT_EQ(parent.sent.size(), 1u);
        EXPECT_EQ(parent.commands()[0], GetParam().command);
    }
}

// Most names miss the right one in a single part, which shows that the whole name has to match.
// "Player.volumeChanged" has the right ending without the identifier, "volumeChanged.more" has the
// right beginning, and "playerx" merely starts with the right identifier.
INSTANTIATE_TEST_SUITE_P(Names, InterfaceControllerEventTest,
                         ::testing::Values(EventCase{"PlayerVolume", kPrefix + "volumeChanged", "retrieveVolume"},
                                           EventCase{"EqualizerCategory", "org.virelo.player.EQ.volumeChanged", ""},
                                           EventCase{"OtherApplication", "org.other.player.Player.volumeChanged", ""},
                                           EventCase{"LongerIdentifier", "org.virelo.playerx.Player.volumeChanged", ""},
                                           EventCase{"NoIdentifier", "Player.volumeChanged", ""},
                                           EventCase{"UnknownEvent", kPrefix + "volumeExploded", ""},
                                           EventCase{"PrefixAlone", kPrefix, ""},
                                           EventCase{"EventWithSuffix", kPrefix + "volumeChanged.more", ""},
                                           EventCase{"Empty", "", ""}),
                         testsupport::byName);

// Runs the same post in three states: before activation, while active and after deactivation. The
// centre is shared by the whole process, so an observer left behind would also receive events
// posted by other tests.
TEST_F(InterfaceControllerTest, EventsArriveThroughTheNotificationCentreOnlyWhileActive)
{
    WKDarwinNotificationCenter& center = WKDarwinNotificationCenter::darwinNotifyCenter();
    center.postNotification(kPrefix + "artworkChanged");
    EXPECT_TRUE(parent.sent.empty()) << "inactive pages observe nothing";
    page.willActivate();
    center.postNotification(kPrefix + "artworkChanged");
    EXPECT_EQ(parent.commands(), (std::vector<std::string>{"activate", "retrieveArtwork"}));
    page.didDeactivate();
    center.postNotification(kPrefix + "artworkChanged");
    // The last command is still "deactivate", so the post after it added no request.
    EXPECT_EQ(parent.commands().back(), "deactivate");
}

TEST_F(InterfaceControllerTest, RepliesAfterThePageIsGoneAreDropped)
{
    // Held by pointer so that the page can be destroyed in the middle of the test while its reply
    // handlers live on in the recorded requests. The fixture's own page stays inactive and sends
    // nothing here.
    auto other = std::make_unique<InterfaceController>();
    other->awakeWithContext({});
    other->willActivate();
    ASSERT_EQ(parent.commands().back(), "activate");
    // Taking the request out of the parent keeps its handler for use after the page is gone, and
    // leaves the list empty for the two requests that follow.
    RecordingParent::Sent pending = std::move(parent.sent.back());
    parent.sent.pop_back();
    // Two more requests of the same page through the same path as its own: one answered while the page lives
    // (the reply arrives), one answered after it is gone (dropped, like the page's own "activate").
    int arrived = 0;
    // Both requests count into the same variable, whichever handler runs and whether it brings a
    // dictionary or an error.
    auto count = [&arrived](const Dictionary*, const std::string&) { ++arrived; };
    ASSERT_TRUE(other->openParentApplication({{"command", PropertyValue("early")}}, count));
    ASSERT_TRUE(other->openParentApplication({{"command", PropertyValue("late")}}, count));
    ASSERT_EQ(parent.commands(), (std::vector<std::string>{"early", "late"}));
    // With "late" set aside, "early" is the one request left, so the next parent.reply answers it
    // while the page is alive.
    RecordingParent::Sent late = std::move(parent.sent.back());
    parent.sent.pop_back();
    parent.reply({});
    EXPECT_EQ(arrived, 1) << "a reply to a living page arrives";

    other.reset();
    const Dictionary reply = activateReply("Late", "Reply");
    // The same handler is called with a dictionary and then with a null dictionary and an error.
    // Either call would raise the count to 2 if it got through.
    late.reply(&reply, "");
    late.reply(nullptr, "disconnected");
    EXPECT_EQ(arrived, 1) << "no reply, nor failure, reaches a page that is gone";
    // If this handler ran, it would fill the controls of a page that no longer exists.
    pending.reply(&reply, ""); // the page's own handler is dropped the same way
    EXPECT_EQ(arrived, 1);
}

// The two button images drawn by the page, probed at 2 pixels per point.
TEST(InterfaceControllerImages, PlayAndPauseArtAreDrawnInTheButtonColour)
{
    const juce::Colour colour(116, 218, 255);
    const juce::Image play = InterfaceController::createPlayButtonImage().pixels();
    const juce::Image stop = InterfaceController::createStopButtonImage().pixels();
    // 28 points at 2 pixels per point make 56 pixels.
    ASSERT_EQ(play.getWidth(), 56);
    ASSERT_EQ(stop.getHeight(), 56);
    // Takes points and cuts the doubled values down to whole pixels: (14, 1.25) becomes pixel (28,
    // 2), which covers y from 1.0 to 1.5 and so lies within the ring's line.
    auto at = [](const juce::Image& image, float x, float y) { return image.getPixelAt(int(x * 2), int(y * 2)); };
    // The ring: inset by 1 point, line width 1, at the top centre; nothing in the corner.
    EXPECT_LE(distance(at(play, 14.0f, 1.25f), colour), 40);
    // The ring is curved and its edges are smoothed, so its colour and alpha are checked with a
    // margin, unlike the filled triangle.
    EXPECT_GT(at(play, 14.0f, 1.25f).getAlpha(), 150);
    EXPECT_EQ(at(play, 0.5f, 0.5f).getAlpha(), 0);
    // The triangle (10,8)-(10,20)-(22,14): filled at its centroid, empty above its slanted edge.
    EXPECT_EQ(at(play, 14.0f, 14.0f), colour);
    // At x = 20 the upper edge from (10,8) to (22,14) is at y = 13, so y = 10 lies above it, and
    // still well inside the ring.
    EXPECT_EQ(at(play, 20.0f, 10.0f).getAlpha(), 0);
    // The pause sign: strokes at x = 14 -/+ 2.4 from y 10 to 18; empty between them.
    EXPECT_EQ(at(stop, 11.6f, 14.0f).getAlpha(), 255);
    EXPECT_EQ(at(stop, 16.4f, 14.0f).getAlpha(), 255);
    EXPECT_EQ(at(stop, 14.0f, 14.0f).getAlpha(), 0);
    // The strokes begin at y = 10 and their caps reach up to y = 9, so y = 8 must be empty.
    EXPECT_EQ(at(stop, 11.6f, 8.0f).getAlpha(), 0) << "square caps end one point beyond the strokes' ends";
}

} // namespace
