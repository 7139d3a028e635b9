// The watch bridge end to end: a real host playing a small library through ALSA's file plugin (paced fast), the
// bridge served on its socket, and two remotes on their own threads that send every command and receive every
// event; each remote is told what it has not yet seen, from its own activate to its own deactivate.
#include "app/host/VRLAppleWatchController.h"

#include "tests/app/host/HostTestSupport.h"
#include "tests/platform/watchlink/WatchTestSupport.h"

#include "app/services/VRLPlayedSongHistory.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/session/AudioSession.h"
#include "tests/support/AiffWriter.h"
#include "tests/support/Id3Writer.h"
#include "tests/support/ParamName.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace hosttest;
using platform::PropertyValue;
using watchkit::Dictionary;
using watchkit::WatchKitClient;
using watchtest::command;

namespace
{

struct Song {
    std::string path;
    std::u32string title;
    std::u32string artist;
    double seconds;
    std::optional<juce::Colour> artwork;
};

const std::vector<Song> kSongs = {
    {"Watch/1.aif", U"First", U"Artist One", 5.0, juce::Colour(240, 20, 20)},
    {"Watch/2.aif", U"Second", U"Artist Two", 5.0, std::nullopt},
    {"Watch/3.aif", U"Third", U"", 5.0, juce::Colour(20, 20, 240)},
};

std::vector<uint8_t> pngOf(juce::Colour colour)
{
    juce::Image image(juce::Image::RGB, 60, 60, false);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    const auto* bytes = static_cast<const uint8_t*>(out.getData());
    return {bytes, bytes + out.getDataSize()};
}

/// An AIFF of a quiet sine with an ID3 chunk holding title, artist and (maybe) a PNG picture.
void writeSong(const std::filesystem::path& file, const Song& song)
{
    const uint32_t frames = static_cast<uint32_t>(44100.0 * song.seconds);
    std::vector<int32_t> samples(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = static_cast<int32_t>(3000.0 * std::sin(i * 0.05));
    testsupport::Id3v2Writer tag(3);
    tag.text("TIT2", song.title, testsupport::Id3Encoding::Utf8);
    if (!song.artist.empty())
        tag.text("TPE1", song.artist, testsupport::Id3Encoding::Utf8);
    if (song.artwork)
        tag.apic("image/png", 3, U"", pngOf(*song.artwork));
    testsupport::AiffComm comm;
    comm.frames = frames;
    const testsupport::Bytes bytes =
        testsupport::IffWriter("AIFF")
            .chunk("COMM", testsupport::makeCommChunkData(comm))
            .chunk("SSND", testsupport::makeSsndChunkData(testsupport::packPcmBE(samples, 16)))
            .chunk("ID3 ", tag.build())
            .bytes();
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(testsupport::writeFile(file, bytes.data(), bytes.size()));
}

/// The equaliser operations of the running host.
class HostEQ : public VRLEQHostControl
{
public:
    bool isEQBypassed() override { return VRLHost::getInstance()->isEQBypassed(); }
    float getEQMasterGain() override { return VRLHost::getInstance()->getEQMasterGain(); }
    void setEQMasterGain(float g) override { VRLHost::getInstance()->setEQMasterGain(g); }
    float getEQBandGain(int band) override { return VRLHost::getInstance()->getEQBandGain(band); }
    void setEQBandGain(float g, int band) override { VRLHost::getInstance()->setEQBandGain(g, band); }
};

class WatchBridgeThreads : public HostSuite<WatchBridgeThreads>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        for (const Song& song : kSongs)
            writeSong(documents / song.path, song);
    }

protected:
    void SetUp() override
    {
        HostSuite::SetUp();
        session::AudioSession::sharedInstance().setPacingSpeed(pacingSpeed);
        host = &rig.up();
        eq = std::make_unique<VRLEQManager>(std::make_shared<HostEQ>(), platform::UserDefaults::standard(),
                                            sandbox->root() / "user_preset_eq.dat");
        std::filesystem::remove(sandbox->root() / "user_preset_eq.dat");
        controller = std::make_shared<VRLAppleWatchController>(eq.get());
        controller->observeHostAndEqualiser();
        std::string error;
        ASSERT_TRUE(controller->startServing(&error)) << error;
        for (auto* remote : {&first, &second})
            ASSERT_TRUE(remote->connect(&error)) << error;
        list = songEntries({kSongs[0].path, kSongs[1].path, kSongs[2].path});
        host->setSongList(list);
    }
    void TearDown() override
    {
        first.close();
        second.close();
        host->setWatchObserver(nullptr);
        controller.reset();
        eq.reset();
        rig.down();
    }

    WatchKitClient::Reply ask(WatchKitClient& remote, const std::string& name, Dictionary args = {})
    {
        args["command"] = PropertyValue(name);
        WatchKitClient::Reply reply = watchtest::request(remote, args);
        EXPECT_TRUE(reply.ok) << name << ": " << reply.error;
        return reply;
    }
    static const PropertyValue& key(const WatchKitClient::Reply& reply, const std::string& name)
    {
        static const PropertyValue missing("<missing>");
        const PropertyValue* v = reply.body.find(name);
        return v != nullptr ? *v : missing;
    }
    std::string event(const std::string& category, const std::string& name) const
    {
        return VRLAppleWatchController::applicationIdentifier() + "." + category + "." + name;
    }
    /// Both remotes receive exactly these events.
    void expectEvents(const std::vector<std::string>& expected, double quiet = 0.08)
    {
        for (auto* remote : {&first, &second})
            EXPECT_EQ(watchtest::drainEvents(*remote, quiet, expected.size()), expected);
    }
    /// Each remote receives exactly its own list of events.
    void expectEventsEach(const std::vector<std::string>& forFirst, const std::vector<std::string>& forSecond,
                          double quiet = 0.08)
    {
        EXPECT_EQ(watchtest::drainEvents(first, quiet, forFirst.size()), forFirst) << "first remote";
        EXPECT_EQ(watchtest::drainEvents(second, quiet, forSecond.size()), forSecond) << "second remote";
    }
    /// Raw text from the first remote; the raw answer ("" when none came).
    std::string onRemoteThreadSend(const std::string& text)
    {
        return watchtest::onRemoteThread([&] {
            first.sendRaw(text);
            return first.receiveRaw(5.0).value_or("");
        });
    }
    void load(size_t index)
    {
        ASSERT_TRUE(host->playSong(list[index], false));
        pump(0.1);
    }

    /// Slow enough that a song outlasts a few round trips while it plays.
    double pacingSpeed = 8.0;
    VRLHost* host = nullptr;
    std::unique_ptr<VRLEQManager> eq;
    std::shared_ptr<VRLAppleWatchController> controller;
    WatchKitClient first;
    WatchKitClient second;
    std::vector<VRLSongIdentifier> list;
};

/// The PNG of a reply's "artwork", decoded.
juce::Image artworkOf(const PropertyValue& value)
{
    if (value.stringIf() == nullptr)
        return {};
    auto bytes = platform::decodeBase64(*value.stringIf());
    if (!bytes)
        return {};
    return juce::PNGImageFormat::loadFrom(bytes->data(), bytes->size());
}

TEST_F(WatchBridgeThreads, ActivateRepliesWithEverythingAndAnnouncesSongChanges)
{
    auto empty = ask(first, "activate");
    EXPECT_EQ(key(empty, "playable"), PropertyValue(false));
    EXPECT_EQ(key(empty, "playing"), PropertyValue(false));
    EXPECT_TRUE(key(empty, "artwork").isNull());
    EXPECT_EQ(empty.body.find("songTitle"), nullptr);

    load(0);
    // Only the remote that activated hears of it.
    expectEventsEach({event("Player", "currentTrackChanged"), event("Player", "artworkChanged")}, {});

    auto reply = ask(second, "activate");
    EXPECT_EQ(reply.body.dictionaryIf()->size(), 7u);
    EXPECT_EQ(key(reply, "playable"), PropertyValue(true));
    EXPECT_EQ(key(reply, "playing"), PropertyValue(false)) << "a loaded song waits paused";
    EXPECT_EQ(key(reply, "songTitle"), PropertyValue("First"));
    EXPECT_EQ(key(reply, "artist"), PropertyValue("Artist One"));
    const juce::Image art = artworkOf(key(reply, "artwork"));
    ASSERT_TRUE(art.isValid());
    EXPECT_EQ(art.getWidth(), 80);
    EXPECT_EQ(art.getHeight(), 100);
    const juce::Colour centre = art.getPixelAt(40, 50);
    EXPECT_NEAR(centre.getRed(), 120, 3);
    EXPECT_NEAR(centre.getBlue(), 10, 3);
    EXPECT_EQ(art.getPixelAt(2, 2).getBrightness(), 0.0f);

    // A song without artwork, then one without an artist.
    load(1);
    expectEvents({event("Player", "currentTrackChanged"), event("Player", "artworkChanged")});
    EXPECT_TRUE(key(ask(first, "retrieveArtwork"), "artwork").isNull());
    load(2);
    expectEvents({event("Player", "currentTrackChanged"), event("Player", "artworkChanged")});
    auto third = ask(first, "retrieveCurrentTrack");
    EXPECT_EQ(key(third, "songTitle"), PropertyValue("Third"));
    EXPECT_EQ(key(third, "artist"), PropertyValue("Unknown Artist"));
    EXPECT_TRUE(artworkOf(key(ask(first, "retrieveArtwork"), "artwork")).isValid());
    // The same song again: nothing differs, nothing is announced.
    load(2);
    expectEvents({});
}

TEST_F(WatchBridgeThreads, PlayTogglesAndTheHostsOwnChangesAreAnnounced)
{
    load(0);
    ask(first, "activate");
    ask(second, "activate");
    watchtest::drainEvents(first);
    watchtest::drainEvents(second);

    auto played = ask(first, "play");
    EXPECT_EQ(key(played, "playing"), PropertyValue(true));
    EXPECT_TRUE(host->isPlaying());
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Play);
    auto state = ask(second, "retrievePlayingState");
    EXPECT_EQ(key(state, "playable"), PropertyValue(true));
    EXPECT_EQ(key(state, "playing"), PropertyValue(true));
    auto paused = ask(first, "play");
    EXPECT_EQ(key(paused, "playing"), PropertyValue(false));
    EXPECT_FALSE(host->isPlaying());
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Pause);
    // The first remote was told each state by its replies; the second is told of each change the first made.
    expectEventsEach({}, {event("Player", "playingStatusChanged"), event("Player", "playingStatusChanged")});

    // Changes made on the player itself reach both remotes.
    host->setPlayerStatus(VRLPlayerStatus::Play);
    pump(0.05);
    host->setPlayerStatus(VRLPlayerStatus::Pause);
    pump(0.05);
    expectEvents({event("Player", "playingStatusChanged"), event("Player", "playingStatusChanged")});
    EXPECT_EQ(key(ask(second, "retrievePlayingState"), "playing"), PropertyValue(false));
}

TEST_F(WatchBridgeThreads, ForwardAndBackwardMoveThroughTheList)
{
    load(0);
    ask(first, "activate");
    ask(second, "activate");
    auto next = ask(first, "forward");
    EXPECT_EQ(key(next, "songTitle"), PropertyValue("Second"));
    EXPECT_EQ(key(next, "artist"), PropertyValue("Artist Two"));
    EXPECT_EQ(host->getCurrentSongIdentifier().songID, list[1].songID);
    pump(0.1);
    // The reply already carried the new title to the first remote, so it is told only of the artwork; the second
    // is told of both.
    expectEventsEach({event("Player", "artworkChanged")},
                     {event("Player", "currentTrackChanged"), event("Player", "artworkChanged")});
    EXPECT_EQ(key(ask(second, "retrieveCurrentTrack"), "songTitle"), PropertyValue("Second"));

    // Early in the song: the previous song.
    auto back = ask(second, "backward");
    EXPECT_EQ(key(back, "songTitle"), PropertyValue("First"));
    EXPECT_EQ(host->getCurrentSongIdentifier().songID, list[0].songID);

    // 4 s or more into the song: back to its start, the song kept.
    ask(first, "forward");
    host->setPlayPosition(0.9);
    ASSERT_GE(host->getPlayPosition(), 4.0);
    auto restart = ask(first, "backward");
    EXPECT_EQ(key(restart, "songTitle"), PropertyValue("Second"));
    EXPECT_EQ(host->getCurrentSongIdentifier().songID, list[1].songID);
    EXPECT_LT(host->getPlayPosition(), 1.0);

    // At the first song, backward restarts it.
    load(0);
    EXPECT_EQ(key(ask(first, "backward"), "songTitle"), PropertyValue("First"));
    EXPECT_EQ(host->getCurrentSongIdentifier().songID, list[0].songID);

    // While an audition runs, neither moves.
    host->setAuditionMode(VRLAuditionMode::Forward);
    EXPECT_EQ(key(ask(first, "forward"), "songTitle"), PropertyValue("First"));
    EXPECT_EQ(host->getCurrentSongIdentifier().songID, list[0].songID);
    host->setAuditionMode(VRLAuditionMode::None);
}

TEST_F(WatchBridgeThreads, VolumeFromTheWatchIsClampedAndNotEchoed)
{
    load(0);
    ask(first, "activate");
    ask(second, "activate");
    ask(first, "deactivate");
    host->setMasterVolumeEnabled(true);
    pump(0.1);
    auto active = ask(first, "activate");
    EXPECT_EQ(key(active, "volumeEnable"), PropertyValue(true));
    // Switching the volume on while the first remote was inactive left its changed flag: the first tick after its
    // activate announces it, as it does to the second, which was active throughout and so was also told to re-read
    // the play state. (The ticks are called here; the 1 s timer itself is tested without a host.)
    controller->timerFired();
    expectEventsEach({event("Player", "volumeChanged")},
                     {event("Player", "playingStatusChanged"), event("Player", "volumeChanged")});

    // With no remote active the timer stops, so the ticks called below are the only ones.
    ask(first, "deactivate");
    ask(second, "deactivate");
    EXPECT_FALSE(controller->isTimerRunning());

    struct Case {
        PropertyValue level;
        float dB;
    };
    const Case cases[] = {
        {PropertyValue(0.5), -15.0f},   {PropertyValue(1), 0.0f},
        {PropertyValue(2.0), 0.0f},                                  // above 1: full volume, never a gain
        {PropertyValue(1e308), 0.0f},                                // huge: the same
        {PropertyValue(0.25), -22.5f},  {PropertyValue(0), -200.0f}, // silence
        {PropertyValue(-3.0), -200.0f},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ask(first, "setMasterVolume", {{"masterVolume", c.level}}).body.dictionaryIf()->empty());
        EXPECT_FLOAT_EQ(host->getMasterVolume(), c.dB) << c.level.toJson();
    }
    // Refused values change nothing.
    for (const PropertyValue& bad :
         {PropertyValue("0.5"), PropertyValue(true), PropertyValue(), PropertyValue(PropertyValue::Array{})})
        ask(first, "setMasterVolume", {{"masterVolume", bad}});
    ask(first, "setMasterVolume");
    EXPECT_FLOAT_EQ(host->getMasterVolume(), -200.0f);
    auto raw =
        onRemoteThreadSend(R"({"type":"request","id":3,"body":{"command":"setMasterVolume","masterVolume":1e999}})");
    EXPECT_NE(raw.find("malformed-message"), std::string::npos) << raw;
    EXPECT_FLOAT_EQ(host->getMasterVolume(), -200.0f);

    // Changes from a remote are not echoed back to it: the first tick after the two activate announces them to the
    // other remote only, once.
    pump(0.05);
    ask(first, "activate");
    ask(second, "activate");
    controller->timerFired();
    expectEventsEach({}, {event("Player", "volumeChanged")});
    controller->timerFired();
    expectEvents({});

    ask(first, "setMasterVolume", {{"masterVolume", PropertyValue(0.5)}});
    EXPECT_FLOAT_EQ(key(ask(second, "retrieveVolume"), "masterVolume").toDouble().value_or(-1), 0.5f);
    controller->timerFired();
    expectEventsEach({}, {event("Player", "volumeChanged")});

    // Ten changes on the player within a second: one "volumeChanged" at the next tick.
    for (int i = 0; i < 10; ++i)
        host->setMasterVolume(-10.0f - static_cast<float>(i));
    pump(0.05);
    controller->timerFired();
    controller->timerFired();
    expectEvents({event("Player", "volumeChanged")});
    EXPECT_NEAR(key(ask(second, "retrieveVolume"), "masterVolume").toDouble().value_or(-1), (30.0 - 19.0) / 30.0, 1e-6);

    // Switching the application's volume off: the watch re-reads the play state, and the volume reset by the
    // switch is announced at a tick (the controller's own 1 s timer may be the one that comes first on a slow
    // machine, so the order of the two events is open).
    host->setMasterVolumeEnabled(false);
    pump(0.1);
    controller->timerFired();
    for (auto* remote : {&first, &second}) {
        std::vector<std::string> events = watchtest::drainEvents(*remote, 0.08, 2);
        std::sort(events.begin(), events.end());
        EXPECT_EQ(events, (std::vector<std::string>{event("Player", "playingStatusChanged"),
                                                    event("Player", "volumeChanged")}));
    }
    EXPECT_EQ(key(ask(first, "retrievePlayingState"), "volumeEnable"), PropertyValue(false));
}

TEST_F(WatchBridgeThreads, EqualiserPresetsAndSwitch)
{
    load(0);
    ask(first, "activate");
    ask(second, "activate");
    watchtest::drainEvents(first);
    watchtest::drainEvents(second);

    auto names = ask(first, "retrievePresetEQNameList");
    EXPECT_EQ(key(names, "userPresetEQNames"), PropertyValue(PropertyValue::Array{}));
    ASSERT_EQ(key(names, "presetEQNames").arrayIf()->size(), 7u);
    EXPECT_EQ(key(names, "EQSwitch"), PropertyValue(false));
    EXPECT_EQ(key(names, "EQSwitchEnabled"), PropertyValue(true));

    ask(second, "setEQSwitch", {{"value", PropertyValue(true)}});
    pump(0.1);
    expectEvents({event("EQ", "eqSwitchChanged")});
    EXPECT_EQ(key(ask(first, "retrievePresetEQNameList"), "EQSwitch"), PropertyValue(true));

    ask(first, "selectPresetEQ", {{"index", PropertyValue(0)}}); // "Bass Booster"
    EXPECT_EQ(eq->currentSettingName(), "Bass Booster");
    EXPECT_NE(host->getEQMasterGain() + host->getEQBandGain(0), 0.0f) << "the preset reached the player";
    ask(first, "selectPresetEQ", {{"index", PropertyValue(7)}});
    ask(first, "selectPresetEQ", {{"index", PropertyValue(-1)}});
    ask(first, "selectPresetEQ", {{"index", PropertyValue(4294967298.0)}});
    EXPECT_EQ(eq->currentSettingName(), "Bass Booster");

    eq->setCurrentSettingName("Mine");
    eq->addUserPresetFromCurrentSetting();
    pump(0.1);
    expectEvents({event("EQ", "presetListChanged")});
    EXPECT_EQ(key(ask(second, "retrievePresetEQNameList"), "userPresetEQNames"),
              PropertyValue(PropertyValue::Array{PropertyValue("Mine")}));
    ask(first, "selectPresetEQ", {{"index", PropertyValue(2)}}); // "Flat"
    ask(first, "selectUserPresetEQ", {{"index", PropertyValue(1)}});
    EXPECT_EQ(eq->currentSettingName(), "Flat");
    ask(first, "selectUserPresetEQ", {{"index", PropertyValue(0)}});
    EXPECT_EQ(eq->currentSettingName(), "Mine");

    // After its "deactivate" nothing is announced to the first remote, while the second is told on; the first
    // remote's "activate" starts its events again.
    EXPECT_TRUE(ask(first, "deactivate").body.isNull());
    eq->removeUserPresetAtIndex(0);
    ask(second, "setEQSwitch", {{"value", PropertyValue(false)}});
    pump(0.1);
    expectEventsEach({}, {event("EQ", "presetListChanged"), event("EQ", "eqSwitchChanged")});
    ask(first, "activate");
    eq->addUserPresetFromCurrentSetting();
    pump(0.1);
    expectEvents({event("EQ", "presetListChanged")});
}

/// Holds every background write of the settings file while it lives.
struct HeldSettingsWrites {
    HeldSettingsWrites() { platform::UserDefaults::holdBackgroundWritesForTesting(true); }
    ~HeldSettingsWrites() { platform::UserDefaults::holdBackgroundWritesForTesting(false); }
};

// The settings file is written off the main thread: a preset chosen and a song moved to from a remote are answered
// (and carried out) while every write of the file still waits, and the values reach the file once the writes run.
TEST_F(WatchBridgeThreads, RepliesDoNotWaitForTheSettingsFile)
{
    load(0);
    ask(first, "activate");
    pump(0.1);
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    platform::UserDefaults::waitForBackgroundWritesForTesting();
    const auto onDisk = [&] { return std::make_unique<platform::UserDefaults>(defaults.filePath()); };
    const auto played = [](const platform::UserDefaults& store, const std::string& title) {
        const PropertyValue::Array list =
            store.arrayForKey(VRLPlayedSongHistory::userDefaultsKey).value_or(PropertyValue::Array{});
        return std::any_of(list.begin(), list.end(), [&](const PropertyValue& entry) {
            return entry.stringIf() != nullptr && entry.stringIf()->rfind(title + "/", 0) == 0;
        });
    };
    ASSERT_NE(onDisk()->stringForKey("EQ:Name"), "Treble Booster");
    ASSERT_FALSE(played(*onDisk(), "Second"));
    {
        HeldSettingsWrites held;
        const WatchKitClient::Reply chosen = ask(first, "selectPresetEQ", {{"index", PropertyValue(3)}});
        ASSERT_NE(chosen.body.dictionaryIf(), nullptr);
        EXPECT_TRUE(chosen.body.dictionaryIf()->empty());
        // Carried out before the reply, and read back at once: only the file waits.
        EXPECT_EQ(eq->currentSettingName(), "Treble Booster");
        EXPECT_EQ(defaults.stringForKey("EQ:Name"), "Treble Booster");
        EXPECT_NE(onDisk()->stringForKey("EQ:Name"), "Treble Booster") << "written on the request's way";

        EXPECT_EQ(key(ask(first, "forward"), "songTitle"), PropertyValue("Second"));
        // The song played is recorded after the reply, on the main queue; its write waits too.
        ASSERT_TRUE(pumpUntil([&] { return played(defaults, "Second"); }, 10.0));
        EXPECT_FALSE(played(*onDisk(), "Second")) << "written on the main thread";
    }
    platform::UserDefaults::waitForBackgroundWritesForTesting();
    EXPECT_EQ(onDisk()->stringForKey("EQ:Name"), "Treble Booster");
    EXPECT_TRUE(played(*onDisk(), "Second"));
}

// ---- Two remotes, each with its own state ----

/// A change made on the player itself or by the second remote (B), while the first (A) is active.
enum class Change {
    PlayerPlays,
    BPlays,
    BForwards,
    PlayerSetsVolume,
    BSetsVolume,
    BSwitchesEq,
    BSelectsPreset,
    PlayerAddsUserPreset
};

struct TwoRemoteCase {
    const char* name;
    Change change;
    std::vector<const char*> eventsForA;
    /// While B is active; after its deactivate B is told nothing.
    std::vector<const char*> eventsForB;
};

struct TwoRemoteParam {
    TwoRemoteCase change;
    bool bActive;
};

class WatchBridgeTwoRemotesThreads : public WatchBridgeThreads, public ::testing::WithParamInterface<TwoRemoteParam>
{
public:
    // In real time: a song playing lasts the whole case, so no change of song is told besides the one made.
    WatchBridgeTwoRemotesThreads() { pacingSpeed = 1.0; }

protected:
    std::vector<std::string> names(const std::vector<const char*>& events) const
    {
        std::vector<std::string> out;
        for (const char* e : events) {
            const std::string text(e);
            const size_t dot = text.find('.');
            out.push_back(event(text.substr(0, dot), text.substr(dot + 1)));
        }
        return out;
    }
};

TEST_P(WatchBridgeTwoRemotesThreads, EachRemoteIsToldEveryChangeOnceUntilItsOwnDeactivate)
{
    const TwoRemoteCase& c = GetParam().change;
    WatchKitClient& a = first;
    WatchKitClient& b = second;
    load(0);
    host->setMasterVolumeEnabled(true);
    pump(0.1);
    ask(a, "activate");
    ask(b, "activate");
    if (!GetParam().bActive) {
        EXPECT_TRUE(ask(b, "deactivate").body.isNull());
    }
    EXPECT_TRUE(controller->isTimerRunning()) << "A is active";
    watchtest::drainEvents(a);
    watchtest::drainEvents(b);

    switch (c.change) {
    case Change::PlayerPlays:
        host->setPlayerStatus(VRLPlayerStatus::Play);
        break;
    case Change::BPlays:
        EXPECT_EQ(key(ask(b, "play"), "playing"), PropertyValue(true));
        break;
    case Change::BForwards:
        EXPECT_EQ(key(ask(b, "forward"), "songTitle"), PropertyValue("Second"));
        break;
    case Change::PlayerSetsVolume:
        host->setMasterVolume(-15.0f);
        break;
    case Change::BSetsVolume:
        ask(b, "setMasterVolume", {{"masterVolume", PropertyValue(0.5)}});
        break;
    case Change::BSwitchesEq:
        ask(b, "setEQSwitch", {{"value", PropertyValue(true)}});
        break;
    case Change::BSelectsPreset:
        ask(b, "selectPresetEQ", {{"index", PropertyValue(3)}});
        EXPECT_EQ(eq->currentSettingName(), "Treble Booster");
        break;
    case Change::PlayerAddsUserPreset:
        eq->setCurrentSettingName("Mine");
        eq->addUserPresetFromCurrentSetting();
        break;
    }
    pump(0.1);
    controller->timerFired(); // volume changes are told at a tick (whichever tick comes first: once)
    expectEventsEach(names(c.eventsForA), GetParam().bActive ? names(c.eventsForB) : std::vector<std::string>{});

    // What A then asks shows the change: A is not left stale.
    switch (c.change) {
    case Change::PlayerPlays:
    case Change::BPlays:
        EXPECT_EQ(key(ask(a, "retrievePlayingState"), "playing"), PropertyValue(true));
        break;
    case Change::BForwards: {
        auto track = ask(a, "retrieveCurrentTrack");
        EXPECT_EQ(key(track, "songTitle"), PropertyValue("Second"));
        EXPECT_EQ(key(track, "artist"), PropertyValue("Artist Two"));
        EXPECT_TRUE(key(ask(a, "retrieveArtwork"), "artwork").isNull()) << "the second song has no artwork";
        break;
    }
    case Change::PlayerSetsVolume:
    case Change::BSetsVolume:
        EXPECT_FLOAT_EQ(static_cast<float>(key(ask(a, "retrieveVolume"), "masterVolume").toDouble().value_or(-1)),
                        0.5f);
        break;
    case Change::BSwitchesEq:
        EXPECT_EQ(key(ask(a, "retrievePresetEQNameList"), "EQSwitch"), PropertyValue(true));
        break;
    case Change::BSelectsPreset:
        break; // the names and the switch, all the remote shows, are unchanged: nothing to tell
    case Change::PlayerAddsUserPreset:
        EXPECT_EQ(key(ask(a, "retrievePresetEQNameList"), "userPresetEQNames"),
                  PropertyValue(PropertyValue::Array{PropertyValue("Mine")}));
        break;
    }
    // Nothing more follows for either.
    controller->timerFired();
    expectEventsEach({}, {});
}

const TwoRemoteCase kTwoRemoteCases[] = {
    {"PlayerPlays", Change::PlayerPlays, {"Player.playingStatusChanged"}, {"Player.playingStatusChanged"}},
    {"BPlays", Change::BPlays, {"Player.playingStatusChanged"}, {}},
    {"BForwards",
     Change::BForwards,
     {"Player.currentTrackChanged", "Player.artworkChanged"},
     {"Player.artworkChanged"}},
    {"PlayerSetsVolume", Change::PlayerSetsVolume, {"Player.volumeChanged"}, {"Player.volumeChanged"}},
    {"BSetsVolume", Change::BSetsVolume, {"Player.volumeChanged"}, {}},
    {"BSwitchesEq", Change::BSwitchesEq, {"EQ.eqSwitchChanged"}, {"EQ.eqSwitchChanged"}},
    {"BSelectsPreset", Change::BSelectsPreset, {}, {}},
    {"PlayerAddsUserPreset", Change::PlayerAddsUserPreset, {"EQ.presetListChanged"}, {"EQ.presetListChanged"}},
};

std::vector<TwoRemoteParam> twoRemoteParams()
{
    std::vector<TwoRemoteParam> params;
    for (bool bActive : {true, false})
        for (const TwoRemoteCase& c : kTwoRemoteCases)
            params.push_back({c, bActive});
    return params;
}

INSTANTIATE_TEST_SUITE_P(Cases, WatchBridgeTwoRemotesThreads, ::testing::ValuesIn(twoRemoteParams()),
                         [](const auto& info) {
                             return testsupport::paramName(
                                 info.index, {info.param.change.name, info.param.bActive ? "BActive" : "BDeactivated"});
                         });

TEST_F(WatchBridgeThreads, ARemoteIsToldNothingBeforeItsOwnActivate)
{
    load(0);
    ask(first, "activate");
    watchtest::drainEvents(first);
    // The second remote asks, but never activates: its requests work, no event reaches it.
    EXPECT_EQ(key(ask(second, "retrieveCurrentTrack"), "songTitle"), PropertyValue("First"));
    ask(first, "forward");
    pump(0.1);
    eq->setEqSwitch(true);
    pump(0.1);
    expectEventsEach({event("Player", "artworkChanged"), event("EQ", "eqSwitchChanged")}, {});
    const std::vector<VRLAppleWatchController::RemoteId> remotes = controller->socketRemotes();
    ASSERT_EQ(remotes.size(), 2u);
    EXPECT_EQ(
        std::count_if(remotes.begin(), remotes.end(), [&](auto id) { return controller->isControllerEnabled(id); }), 1);
}

TEST_F(WatchBridgeThreads, ARemoteThatGoesTakesOnlyItsOwnStateAlong)
{
    load(0);
    ask(first, "activate");
    ask(second, "activate");
    ASSERT_EQ(controller->socketRemotes().size(), 2u);
    // The second goes without a word: its state goes with it, the first is told on.
    second.close();
    ASSERT_TRUE(pumpUntil([&] { return controller->socketRemotes().size() == 1; }, 10.0));
    EXPECT_TRUE(controller->isControllerEnabled(controller->socketRemotes().front()));
    EXPECT_TRUE(controller->isTimerRunning());
    eq->setEqSwitch(true);
    pump(0.1);
    EXPECT_EQ(watchtest::drainEvents(first, 0.15, 1), std::vector<std::string>{event("EQ", "eqSwitchChanged")});
    // The last active remote going stops the timer.
    first.close();
    ASSERT_TRUE(pumpUntil([&] { return controller->socketRemotes().empty(); }, 10.0));
    EXPECT_FALSE(controller->isTimerRunning());
}

TEST_F(WatchBridgeThreads, HostileRequestsNeitherCrashNorAct)
{
    load(0);
    const int64_t before = static_cast<int64_t>(host->getCurrentSongIdentifier().songID);
    const std::vector<std::string> hostile = {
        "",
        "{",
        "null",
        "[1,2,3]",
        R"({"type":"request","id":1,"body":{"command":"forward"}})" + std::string(100, '}'),
        R"({"type":"request","id":1e999,"body":{"command":"forward"}})",
        R"({"type":"request","id":1,"body":{"command":["forward"]}})",
        R"({"type":"request","id":2,"body":{"command":"selectPresetEQ","index":99999999999999999999999}})",
        R"({"type":"request","id":3,"body":{"command":"setEQSwitch","value":"true"}})",
        R"({"type":"request","id":4,"body":{"command":"forward\u0000"}})",
        std::string(R"({"type":"request","id":5,"body":{"command":"forward"}})").substr(0, 30),
    };
    for (const std::string& text : hostile)
        EXPECT_FALSE(onRemoteThreadSend(text).empty()) << text;
    EXPECT_EQ(static_cast<int64_t>(host->getCurrentSongIdentifier().songID), before);
    EXPECT_FALSE(eq->eqSwitch());
    // The bridge still serves.
    EXPECT_EQ(key(ask(second, "retrieveCurrentTrack"), "songTitle"), PropertyValue("First"));
}

} // namespace
