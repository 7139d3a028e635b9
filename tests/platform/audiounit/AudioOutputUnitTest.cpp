#include "platform/audiounit/AudioOutputUnit.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/session/AudioSession.h"

#include "tests/support/AlsaTestPcm.h"
#include "tests/support/AudioRoute.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <thread>

namespace
{

using namespace audiounit;
using session::AudioSession;
using Clock = std::chrono::steady_clock;

// A 24-bit test value per frame and channel, spread over the whole range.
int32_t patternValue(uint64_t frame, int channel)
{
    const uint32_t mixed = static_cast<uint32_t>(frame * 2654435761u + static_cast<uint64_t>(channel) * 40503u);
    return static_cast<int32_t>(mixed << 8) >> 8;
}

struct PatternSource {
    uint64_t frame = 0;
    int calls = 0;
    int stopAtCall = 0; // > 0: the callback stops the unit at this call
    AudioOutputUnit* unit = nullptr;
    std::vector<AudioTimeStamp> stamps; // filled up to its capacity
};

OSStatus renderPattern(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp* stamp, uint32_t,
                       uint32_t frames, AudioBufferList* data)
{
    auto* source = static_cast<PatternSource*>(refCon);
    if (source->stamps.size() < source->stamps.capacity())
        source->stamps.push_back(*stamp);
    float* out = static_cast<float*>(data->mBuffers[0].mData);
    for (uint32_t i = 0; i < frames; ++i) {
        out[2 * i] = static_cast<float>(patternValue(source->frame + i, 0)) / 8388608.0f;
        out[2 * i + 1] = static_cast<float>(patternValue(source->frame + i, 1)) / 8388608.0f;
    }
    source->frame += frames;
    if (++source->calls == source->stopAtCall)
        source->unit->stop();
    return noErr;
}

AudioStreamBasicDescription floatStereo()
{
    AudioStreamBasicDescription format;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
    format.mBytesPerPacket = 8;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = 8;
    format.mChannelsPerFrame = 2;
    format.mBitsPerChannel = 32;
    return format;
}

template <typename Predicate> bool waitFor(Predicate done, double seconds = 5.0)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class AudioOutputUnitThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AudioSession& s = AudioSession::sharedInstance();
        s.setPreferredSampleRate(44100.0);
        s.setPreferredIOBufferDuration(1024.0 / 44100.0);
    }

    void useCapture() { route.capture(); }
    std::shared_ptr<testsupport::TestPcmState> useTestPcm() { return route.testPcm(); }
    std::unique_ptr<AudioOutputUnit> makeUnit(PatternSource& source)
    {
        auto unit = AudioOutputUnit::create();
        source.unit = unit.get();
        AURenderCallbackStruct callback;
        callback.inputProc = &renderPattern;
        callback.inputProcRefCon = &source;
        EXPECT_EQ(unit->setRenderCallback(callback), noErr);
        EXPECT_EQ(unit->setStreamFormat(floatStereo()), noErr);
        return unit;
    }
    std::filesystem::path captureFile() const { return route.captureFile(); }

    testsupport::SessionRoute route{16.0};
};

TEST_F(AudioOutputUnitThreads, PatternReachesTheFilePluginBitForBit)
{
    useCapture();
    PatternSource source;
    auto unit = makeUnit(source);
    ASSERT_EQ(unit->initialize(), noErr);
    EXPECT_EQ(unit->pcmFormat(), SND_PCM_FORMAT_S32_LE);
    EXPECT_TRUE(unit->isPaced());
    EXPECT_EQ(unit->sampleRate(), 44100.0);
    EXPECT_EQ(unit->maximumFramesPerSlice(), 1024u);
    EXPECT_GT(AudioSession::sharedInstance().outputLatency(), 0.0);
    // Two runs: the second continues the stream where the first stopped.
    for (int run = 0; run < 2; ++run) {
        const uint64_t before = unit->framesWritten();
        ASSERT_EQ(unit->start(), noErr);
        EXPECT_TRUE(unit->isRunning());
        ASSERT_TRUE(waitFor([&] { return unit->framesWritten() >= before + 8192; }));
        ASSERT_EQ(unit->stop(), noErr);
        EXPECT_FALSE(unit->isRunning());
    }
    const uint64_t frames = unit->framesWritten();
    EXPECT_EQ(frames, source.frame) << "every rendered block is written";
    ASSERT_EQ(unit->uninitialize(), noErr);
    EXPECT_EQ(AudioSession::sharedInstance().outputLatency(), 0.0);

    const std::vector<uint8_t> bytes = testsupport::readBytes(captureFile());
    ASSERT_EQ(bytes.size(), frames * 8);
    for (uint64_t k = 0; k < frames; ++k) {
        ASSERT_EQ(testsupport::wordAt(bytes, k * 8), patternValue(k, 0) * 256) << "frame " << k;
        ASSERT_EQ(testsupport::wordAt(bytes, k * 8 + 4), patternValue(k, 1) * 256) << "frame " << k;
    }
}

struct PacingCase {
    const char* name;
    double speed;
    double rate;
    double periodSeconds;
};

class AudioOutputUnitPacing : public AudioOutputUnitThreads, public ::testing::WithParamInterface<PacingCase>
{
};

TEST_P(AudioOutputUnitPacing, ClocklessPcmIsPacedAtTheAskedSpeed)
{
    const PacingCase& c = GetParam();
    AudioSession& s = AudioSession::sharedInstance();
    s.setPacingSpeed(c.speed);
    s.setPreferredSampleRate(c.rate);
    s.setPreferredIOBufferDuration(c.periodSeconds);
    auto state = useTestPcm();
    PatternSource source;
    auto unit = makeUnit(source);
    source.stamps.reserve(100000);
    ASSERT_EQ(unit->initialize(), noErr);
    ASSERT_EQ(unit->start(), noErr);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    unit->stop();
    // A block the scheduler delays on a loaded machine comes late, never early. So the pace is taken between the
    // most punctual block of the first quarter and that of the last quarter, punctuality measured against the
    // asked schedule: a wrong pace shows as a drift between the two.
    const std::vector<AudioTimeStamp>& stamps = source.stamps;
    ASSERT_GT(stamps.size(), 100u);
    auto seconds = [&](const AudioTimeStamp& st) {
        return static_cast<double>(st.mHostTime - stamps.front().mHostTime) * 1e-9;
    };
    auto mostPunctual = [&](size_t from, size_t to) {
        size_t best = from;
        for (size_t i = from; i < to; ++i) {
            const double offset = seconds(stamps[i]) - stamps[i].mSampleTime / (c.rate * c.speed);
            if (offset < seconds(stamps[best]) - stamps[best].mSampleTime / (c.rate * c.speed))
                best = i;
        }
        return best;
    };
    const size_t quarter = stamps.size() / 4;
    const size_t a = mostPunctual(1, quarter);
    const size_t b = mostPunctual(stamps.size() - quarter, stamps.size());
    const double measured =
        (stamps[b].mSampleTime - stamps[a].mSampleTime) / (seconds(stamps[b]) - seconds(stamps[a])) / c.rate;
    EXPECT_NEAR(measured / c.speed, 1.0, 0.02) << "measured speed " << measured;
}

INSTANTIATE_TEST_SUITE_P(Speeds, AudioOutputUnitPacing,
                         ::testing::Values(PacingCase{"Speed8At48k", 8.0, 48000.0, 0.01},
                                           PacingCase{"Speed16At176k4", 16.0, 176400.0, 4096.0 / 176400.0},
                                           PacingCase{"Speed32At352k8", 32.0, 352800.0, 4096.0 / 352800.0}),
                         testsupport::byName);

TEST_F(AudioOutputUnitThreads, UnderrunsAreRecoveredAndCounted)
{
    auto state = useTestPcm();
    state->failFromTransfer = 3;
    state->failCount = 2;
    state->failError = -EPIPE;
    PatternSource source;
    auto unit = makeUnit(source);
    ASSERT_EQ(unit->initialize(), noErr);
    ASSERT_EQ(unit->start(), noErr);
    ASSERT_TRUE(waitFor([&] { return state->transfers.load() >= 10; }));
    EXPECT_TRUE(unit->isRunning());
    unit->stop();
    EXPECT_EQ(unit->underrunCount(), 2u);
    EXPECT_EQ(state->failures.load(), 2);
    EXPECT_GE(state->prepares.load(), 3) << "each recovery prepares the PCM again";
    EXPECT_FALSE(unit->deviceLost());
}

struct FailureCase {
    const char* name;
    int error;
};

class AudioOutputUnitFailureThreads : public AudioOutputUnitThreads, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(AudioOutputUnitFailureThreads, PcmThatKeepsFailingStopsTheUnit)
{
    auto state = useTestPcm();
    state->failFromTransfer = 4;
    state->failCount = -1;
    state->failError = GetParam().error;
    std::atomic<int> routeChanges{0};
    std::string reason;
    platform::ScopedObserver observer(
        platform::NotificationCenter::defaultCenter(),
        platform::NotificationCenter::defaultCenter().addObserver(
            session::AVAudioSessionRouteChangeNotification,
            [&](const std::string&, const void*, const platform::NotificationCenter::UserInfo& info) {
                auto found = info.find(session::AVAudioSessionRouteChangeReasonKey);
                reason = found != info.end() ? found->second : std::string();
                ++routeChanges;
            }));
    PatternSource source;
    auto unit = makeUnit(source);
    ASSERT_EQ(unit->initialize(), noErr);
    ASSERT_EQ(unit->start(), noErr);
    ASSERT_TRUE(waitFor([&] { return !unit->isRunning(); })) << "the unit must stop instead of spinning";
    EXPECT_TRUE(unit->deviceLost());
    ASSERT_TRUE(waitFor([&] { return routeChanges.load() == 1; })) << "the lost route is reported once";
    EXPECT_EQ(reason, "2");
    const int failures = state->failures.load();
    EXPECT_LE(failures, 10);
    EXPECT_NE(unit->start(), noErr) << "a lost PCM does not start again";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(state->failures.load(), failures);
    EXPECT_EQ(unit->uninitialize(), noErr);
}

INSTANTIATE_TEST_SUITE_P(Errors, AudioOutputUnitFailureThreads,
                         ::testing::Values(FailureCase{"Unplugged", -ENODEV}, FailureCase{"BadState", -EBADFD},
                                           FailureCase{"EndlessUnderrun", -EPIPE}),
                         testsupport::byName);

TEST_F(AudioOutputUnitThreads, StopFromTheRenderCallbackOnlyAsksTheThreadToFinish)
{
    useTestPcm();
    PatternSource source;
    source.stopAtCall = 3;
    auto unit = makeUnit(source);
    ASSERT_EQ(unit->initialize(), noErr);
    ASSERT_EQ(unit->start(), noErr);
    ASSERT_TRUE(waitFor([&] { return !unit->isRunning(); }));
    EXPECT_FALSE(unit->deviceLost());
    // The finished thread is joined by the next start, which runs again.
    const uint64_t written = unit->framesWritten();
    source.stopAtCall = 0;
    ASSERT_EQ(unit->start(), noErr);
    ASSERT_TRUE(waitFor([&] { return unit->framesWritten() > written + 4096; }));
    EXPECT_EQ(unit->stop(), noErr);
}

TEST_F(AudioOutputUnitThreads, StopWakesAPacedRunWaitingForItsNextPeriod)
{
    // Paced so slowly that one period lasts about 230 s: the render thread soon waits for minutes.
    AudioSession::sharedInstance().setPacingSpeed(0.0001);
    useTestPcm();
    PatternSource source;
    auto unit = makeUnit(source);
    ASSERT_EQ(unit->initialize(), noErr);
    ASSERT_TRUE(unit->isPaced());
    ASSERT_EQ(unit->start(), noErr);
    ASSERT_TRUE(waitFor([&] { return unit->framesWritten() >= unit->maximumFramesPerSlice(); }));
    // The stop does not wait for the next period to fall due (the guard below is far shorter than a period).
    auto stopped = std::async(std::launch::async, [&] { return unit->stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the stop waited out the pace";
    EXPECT_EQ(stopped.get(), noErr);
    EXPECT_FALSE(unit->isRunning());
    EXPECT_EQ(unit->framesWritten(), source.frame) << "every rendered block is written";
    EXPECT_EQ(unit->uninitialize(), noErr);
}

// ---- A card with a clock of its own: what it holds when the unit stops ----

// The end of a song as a player renders it: a tone for some periods, its fade to silence over the next period (to
// the period's last frame: no silence inside it), then silent periods, flagged as such. Or a tone that plays on.
struct FadingSource {
    enum class AtStop { Nothing, StopsUnit, StallsCardAndStopsUnit };
    static constexpr uint64_t kToneBlocks = 6;
    bool fades = true;
    AtStop atStop = AtStop::Nothing;
    AudioOutputUnit* unit = nullptr;
    std::shared_ptr<testsupport::TestPcmState> card;
    double rate = 0.0;
    uint64_t frame = 0; // render thread
    uint64_t blocks = 0;
    uint64_t soundEnd = 0; ///< frames of the stream up to the last one of sound, once known
    // Set as the stop point is rendered (the first silent block; for a tone that plays on, its seventh block): how
    // much of the sound the card had still to play, whether the unit said it plays out, when the stop was asked for.
    std::atomic<bool> stopPoint{false};
    int64_t unplayedSound = 0;
    bool playingOutThen = false;
    Clock::time_point stopAskedAt;
};

OSStatus renderFading(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, uint32_t, uint32_t frames,
                      AudioBufferList* data)
{
    auto* source = static_cast<FadingSource*>(refCon);
    float* out = static_cast<float*>(data->mBuffers[0].mData);
    const uint64_t block = source->blocks++;
    const bool tone = !source->fades || block < FadingSource::kToneBlocks;
    const bool fade = source->fades && block == FadingSource::kToneBlocks;
    for (uint32_t i = 0; i < frames; ++i) {
        const double gain = tone ? 1.0 : fade ? static_cast<double>(frames - i) / (frames + 1.0) : 0.0;
        const double phase = 2.0 * M_PI * 1000.0 * static_cast<double>(source->frame + i + 1) / source->rate;
        out[2 * i] = out[2 * i + 1] = static_cast<float>(0.5 * gain * std::sin(phase));
    }
    source->frame += frames;
    const bool silent = !tone && !fade;
    if (silent)
        *flags |= kAudioUnitRenderAction_OutputIsSilence;
    if (fade)
        source->soundEnd = source->frame;
    const bool stopPoint = source->fades ? block == FadingSource::kToneBlocks + 1 : block == FadingSource::kToneBlocks;
    if (stopPoint) {
        if (!source->fades)
            source->soundEnd = source->frame;
        if (source->atStop == FadingSource::AtStop::StallsCardAndStopsUnit)
            source->card->clockSpeed.store(0.0);
        source->unplayedSound =
            static_cast<int64_t>(source->soundEnd) - static_cast<int64_t>(source->card->playedUpTo.load());
        source->playingOutThen = source->unit->isPlayingOut();
        source->stopAskedAt = Clock::now();
        if (source->atStop != FadingSource::AtStop::Nothing)
            source->unit->stop();
        source->stopPoint.store(true);
    }
    return noErr;
}

enum class Expect { SoundPlayedOut, SoundDropped };

struct PlayOutCase {
    const char* name;
    bool fades;
    FadingSource::AtStop atStop; // Nothing: a control thread stops the unit once it no longer plays out
    Expect expect;
};

class AudioOutputUnitPlayOutThreads : public AudioOutputUnitThreads, public ::testing::WithParamInterface<PlayOutCase>
{
};

// A card takes periods up to a buffer (four periods) ahead of what it plays: when the player's fade-out and the
// first silence after it have been rendered, most of the fade and the tone before it are still in the card. A stop
// then lets the card play them before it drops the silence that follows; a stop while the tone plays on drops what
// the card holds at once; a card that stops playing is waited for no longer than its buffer lasts. The test PCM
// plays at its rate on a clock of its own and keeps what it was given and how much of it it played.
TEST_P(AudioOutputUnitPlayOutThreads, WhatTheCardHoldsIsPlayedOutOnlyWhenItEndsInSilence)
{
    const PlayOutCase& c = GetParam();
    constexpr double kRate = 48000.0;
    constexpr uint32_t kPeriod = 2048;
    AudioSession::sharedInstance().setPreferredSampleRate(kRate);
    AudioSession::sharedInstance().setPreferredIOBufferDuration(kPeriod / kRate);
    auto card = useTestPcm();
    card->clocked = true;
    card->capture = true;
    FadingSource source;
    source.fades = c.fades;
    source.atStop = c.atStop;
    source.card = card;
    source.rate = kRate;
    auto unit = AudioOutputUnit::create();
    source.unit = unit.get();
    AURenderCallbackStruct callback;
    callback.inputProc = &renderFading;
    callback.inputProcRefCon = &source;
    ASSERT_EQ(unit->setRenderCallback(callback), noErr);
    ASSERT_EQ(unit->initialize(), noErr);
    ASSERT_FALSE(unit->isPaced()) << "the test PCM has a clock";
    ASSERT_EQ(unit->maximumFramesPerSlice(), kPeriod);
    const double bufferSeconds = 4.0 * kPeriod / kRate;

    ASSERT_EQ(unit->start(), noErr);
    ASSERT_TRUE(waitFor([&] { return source.stopPoint.load(); }));
    if (c.atStop == FadingSource::AtStop::Nothing) {
        // As the host does: it stops the unit once the unit no longer plays out the sound it holds.
        ASSERT_TRUE(waitFor([&] { return !unit->isPlayingOut(); }, 2.0));
        EXPECT_GE(card->playedUpTo.load(), source.soundEnd) << "the card has played the sound by then";
    }
    ASSERT_EQ(unit->stop(), noErr); // joins the render thread: whatever it waited for is over
    const double stopSeconds = std::chrono::duration<double>(Clock::now() - source.stopAskedAt).count();
    ASSERT_EQ(unit->uninitialize(), noErr);

    ASSERT_EQ(card->clockUnderruns.load(), 0) << "the render thread fell behind the card";
    ASSERT_EQ(card->runs.size(), 1u);
    const testsupport::TestPcmState::Run& run = card->runs.front();
    EXPECT_EQ(run.first, 0u);
    EXPECT_EQ(run.written, unit->framesWritten());
    const uint64_t played = run.first + run.played;
    std::printf("[play-out] %lld frames of sound still in the card when the stop was asked for; the card played "
                "%llu of %llu frames (sound ends at %llu); the stop lasted %.1f ms (the buffer lasts %.1f ms)\n",
                static_cast<long long>(source.unplayedSound), static_cast<unsigned long long>(played),
                static_cast<unsigned long long>(run.written), static_cast<unsigned long long>(source.soundEnd),
                stopSeconds * 1000.0, bufferSeconds * 1000.0);
    EXPECT_GE(source.unplayedSound, static_cast<int64_t>(kPeriod))
        << "a period of sound or more was still to be played: a drop at once would lose it";
    EXPECT_TRUE(source.playingOutThen) << "the unit says it plays out while the card holds sound";
    // What the card was given after the sound is silence: the frames it did not play are what a stop may drop.
    for (uint64_t k = source.soundEnd; k < run.written; ++k)
        ASSERT_EQ(testsupport::wordAt(card->captured, static_cast<size_t>(k * 8)), 0) << "frame " << k;
    if (c.expect == Expect::SoundPlayedOut) {
        EXPECT_GE(played, source.soundEnd) << "the fade was dropped before the card played it";
        EXPECT_LT(stopSeconds, bufferSeconds + 0.5);
    } else {
        EXPECT_LT(played, source.soundEnd) << "the card was let play on";
        if (c.atStop == FadingSource::AtStop::StallsCardAndStopsUnit) {
            // It waited for the card to play, and gave up once a buffer's time had passed.
            EXPECT_GE(stopSeconds, bufferSeconds);
            EXPECT_LT(stopSeconds, bufferSeconds + 0.5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, AudioOutputUnitPlayOutThreads,
                         ::testing::Values(PlayOutCase{"StopAtTheFirstSilencePlaysTheFadeOut", true,
                                                       FadingSource::AtStop::StopsUnit, Expect::SoundPlayedOut},
                                           PlayOutCase{"StopOnceTheUnitNoLongerPlaysOut", true,
                                                       FadingSource::AtStop::Nothing, Expect::SoundPlayedOut},
                                           PlayOutCase{"StopWhileTheToneSoundsDropsAtOnce", false,
                                                       FadingSource::AtStop::StopsUnit, Expect::SoundDropped},
                                           PlayOutCase{"StalledCardIsWaitedForABufferAtMost", true,
                                                       FadingSource::AtStop::StallsCardAndStopsUnit,
                                                       Expect::SoundDropped}),
                         testsupport::byName);

TEST_F(AudioOutputUnitThreads, NarrowerFormatsWhenThePcmOffersNothingWider)
{
    for (snd_pcm_format_t only : {SND_PCM_FORMAT_S24_3LE, SND_PCM_FORMAT_S16_LE}) {
        auto state = useTestPcm();
        state->formats = {static_cast<unsigned>(only)};
        state->capture = true;
        PatternSource source;
        auto unit = makeUnit(source);
        ASSERT_EQ(unit->initialize(), noErr);
        EXPECT_EQ(unit->pcmFormat(), only);
        ASSERT_EQ(unit->start(), noErr);
        ASSERT_TRUE(waitFor([&] { return unit->framesWritten() >= 4096; }));
        unit->stop();
        unit->uninitialize();
        const size_t width = only == SND_PCM_FORMAT_S24_3LE ? 3 : 2;
        ASSERT_GE(state->captured.size(), 4096 * 2 * width);
        for (uint64_t k = 0; k < 4096; ++k) {
            for (int ch = 0; ch < 2; ++ch) {
                const uint8_t* p = state->captured.data() + (k * 2 + static_cast<uint64_t>(ch)) * width;
                int32_t got = width == 3 ? static_cast<int32_t>((p[0] | (p[1] << 8) | (p[2] << 16)) << 8) >> 8
                                         : static_cast<int16_t>(p[0] | (p[1] << 8));
                const int32_t v = patternValue(k, ch);
                const int32_t want =
                    width == 3 ? v : std::clamp(static_cast<int32_t>(std::lrint(v / 256.0)), -32768, 32767);
                ASSERT_EQ(got, want) << "frame " << k << " channel " << ch;
            }
        }
    }
}

TEST_F(AudioOutputUnitThreads, RefusesWhatItCannotDo)
{
    auto unit = AudioOutputUnit::create();
    EXPECT_EQ(unit->start(), kAudioUnitErr_Uninitialized);
    EXPECT_EQ(unit->enableInput(true), kAudioUnitErr_InvalidProperty);
    AudioStreamBasicDescription mono = floatStereo();
    mono.mChannelsPerFrame = 1;
    mono.mBytesPerFrame = 4;
    EXPECT_EQ(unit->setStreamFormat(mono), kAudioUnitErr_FormatNotSupported);
    AudioSession::sharedInstance().setAlsaConfiguration("pcm.only { type null }\n");
    AudioSession::sharedInstance().setOutputDeviceName("missing");
    EXPECT_EQ(unit->initialize(), kAudioUnitErr_NoConnection);
    EXPECT_FALSE(unit->isInitialized());
}

// The card takes a configuration only when a unit starts: a unit initialised and dropped again without playing
// (a device reopened at another rate before anything plays) leaves it alone, and a unit started again takes
// nothing new. ALSA's file plugin records every configuration it is given, and keeps what each one played.
struct UnitLife {
    double rate;
    bool plays; // started twice (stopped between), or only initialised
};

struct ConfigurationCase {
    const char* name;
    std::vector<UnitLife> units; // one after the other
    std::vector<unsigned> configured;
};

class AudioOutputUnitConfigurationThreads : public AudioOutputUnitThreads,
                                            public ::testing::WithParamInterface<ConfigurationCase>
{
};

TEST_P(AudioOutputUnitConfigurationThreads, TheCardIsConfiguredOnlyByAUnitThatStarts)
{
    route.recordingCapture();
    uint64_t frames = 0;
    for (const UnitLife& life : GetParam().units) {
        AudioSession& s = AudioSession::sharedInstance();
        s.setPreferredSampleRate(life.rate);
        s.setPreferredIOBufferDuration(1024.0 / life.rate);
        PatternSource source;
        auto unit = makeUnit(source);
        ASSERT_EQ(unit->initialize(), noErr);
        EXPECT_EQ(unit->sampleRate(), life.rate) << "the configuration is settled at once";
        EXPECT_EQ(unit->maximumFramesPerSlice(), 1024u);
        EXPECT_FALSE(unit->isConfigured());
        for (int run = 0; life.plays && run < 2; ++run) {
            const uint64_t before = unit->framesWritten();
            ASSERT_EQ(unit->start(), noErr);
            EXPECT_TRUE(unit->isConfigured());
            ASSERT_TRUE(waitFor([&] { return unit->framesWritten() >= before + 4096; }));
            ASSERT_EQ(unit->stop(), noErr);
        }
        frames += unit->framesWritten();
        ASSERT_EQ(unit->uninitialize(), noErr);
    }
    std::vector<unsigned> rates;
    uint64_t bytesBefore = 0;
    for (const testsupport::PcmConfiguration& c : route.configurations()) {
        rates.push_back(c.rate);
        EXPECT_EQ(c.bits, 32u);
        EXPECT_EQ(c.channels, 2u);
        EXPECT_GE(c.offset, bytesBefore) << "each configuration comes after what the one before played";
        bytesBefore = c.offset;
    }
    EXPECT_EQ(rates, GetParam().configured);
    EXPECT_EQ(route.captured().size(), frames * 8) << "every frame played under the configurations";
}

INSTANTIATE_TEST_SUITE_P(
    Lives, AudioOutputUnitConfigurationThreads,
    ::testing::Values(
        ConfigurationCase{"InitialisedOnlyConfiguresNothing", {{44100.0, false}}, {}},
        ConfigurationCase{
            "ReopenedBeforePlayingConfiguresOnlyThePlayingRate", {{44100.0, false}, {176400.0, true}}, {176400}},
        ConfigurationCase{"EachPlayingUnitConfiguresOnce", {{176400.0, true}, {352800.0, true}}, {176400, 352800}},
        ConfigurationCase{
            "DroppedAfterPlayingWithoutStartingAddsNothing", {{176400.0, true}, {192000.0, false}}, {176400}}),
    testsupport::indexedByName);

struct ConversionCase {
    const char* name;
    float value;
    int32_t s32;
    int32_t s24;
    int16_t s16;
};

class FloatToPcmTest : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(FloatToPcmTest, RoundsToNearestAndClips)
{
    const ConversionCase& c = GetParam();
    uint8_t out[4] = {};
    convertFloatToPcm(&c.value, out, 1, SND_PCM_FORMAT_S32_LE);
    EXPECT_EQ(testsupport::wordAt(std::vector<uint8_t>(out, out + 4), 0), c.s32);
    uint8_t out24[3] = {};
    convertFloatToPcm(&c.value, out24, 1, SND_PCM_FORMAT_S24_3LE);
    EXPECT_EQ(static_cast<int32_t>((out24[0] | (out24[1] << 8) | (out24[2] << 16)) << 8) >> 8, c.s24);
    uint8_t out16[2] = {};
    convertFloatToPcm(&c.value, out16, 1, SND_PCM_FORMAT_S16_LE);
    EXPECT_EQ(static_cast<int16_t>(out16[0] | (out16[1] << 8)), c.s16);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FloatToPcmTest,
    ::testing::Values(
        ConversionCase{"Zero", 0.0f, 0, 0, 0}, ConversionCase{"PlusFullScaleClips", 1.0f, INT32_MAX, 8388607, 32767},
        ConversionCase{"MinusFullScale", -1.0f, INT32_MIN, -8388608, -32768},
        ConversionCase{"BeyondRangeClips", -3.5f, INT32_MIN, -8388608, -32768},
        ConversionCase{"Half", 0.5f, 1 << 30, 1 << 22, 1 << 14},
        ConversionCase{"OneLsbOf24Bits", 1.0f / 8388608.0f, 256, 1, 0},
        // Halfway between two 16-bit steps: ties go to the even step.
        ConversionCase{"TieRoundsUpToEven16", 1.5f / 32768.0f, 98304, 384, 2},
        ConversionCase{"TieRoundsDownToEven16", 2.5f / 32768.0f, 163840, 640, 2},
        ConversionCase{"DopWordMarker05", static_cast<float>(0x05699600 / 2147483648.0), 0x05699600, 0x056996, 0x056A},
        ConversionCase{"DopWordMarkerFA", static_cast<float>(static_cast<int32_t>(0xFA699600u) / 2147483648.0),
                       static_cast<int32_t>(0xFA699600u), static_cast<int32_t>(0xFFFA6996u), -1430}),
    testsupport::byName);

} // namespace
