// Reply times of the watch bridge under fire. The player plays a library of eight songs with embedded cover art in
// real time into ALSA's null PCM; four remotes keep asking (about 20 requests a second each: mostly the retrieve
// requests, now and then a volume and an equaliser preset; each also follows every event with its request, as the
// remote program does), and one more remote sends the command measured, a few times a second. Every remote talks
// to the bridge over its real socket, and the main thread runs the main queue as the player's does.
//
// Each iteration is one measured reply, from sending the request to receiving the answer (manual time). Counters:
// p50_ms, p99_ms and max_ms of the measured command; all_p50_ms and all_p99_ms of every reply the four other
// remotes got meanwhile.
#include "bench/BenchScale.h"

#include "app/host/VRLAppleWatchController.h"
#include "app/host/VRLHost.h"
#include "app/host/VRLHostEQControl.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/VRLApplicationPaths.h"
#include "app/library/VRLDocumentsFileMonitor.h"
#include "app/services/VRLSettingController.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/session/AudioSession.h"
#include "platform/watchlink/WatchKitClient.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::PropertyValue;

constexpr int kSongs = 8;
constexpr double kSongSeconds = 20.0;
constexpr int kFiringRemotes = 4;
/// Pause of each firing remote between two requests of its stream.
constexpr int kFiringGapMs = 40;
/// Pause between two measured requests: a person pressing a button a few times a second.
constexpr double kMeasuredGapSeconds = 0.15;

// ---- The library: AIFF songs with an ID3 tag holding title, artist, album and a JPEG cover ----

void putBE32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

void putBE16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xff));
}

std::string chunk(const char* id, const std::string& body)
{
    std::string out(id, 4);
    putBE32(out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() % 2 != 0)
        out.push_back('\0');
    return out;
}

std::string id3Frame(const char* id, const std::string& body)
{
    std::string out(id, 4);
    putBE32(out, static_cast<uint32_t>(body.size()));
    putBE16(out, 0);
    return out + body;
}

/// An ID3v2.3 tag: Latin-1 texts and one front-cover picture.
std::string id3Tag(const std::string& title, const std::string& artist, const std::string& album,
                   const std::string& jpeg)
{
    std::string frames;
    frames += id3Frame("TIT2", std::string(1, '\0') + title);
    frames += id3Frame("TPE1", std::string(1, '\0') + artist);
    frames += id3Frame("TALB", std::string(1, '\0') + album);
    frames += id3Frame("APIC", std::string(1, '\0') + "image/jpeg" + std::string(1, '\0') + '\x03' +
                                   std::string(1, '\0') + jpeg);
    std::string tag = "ID3";
    tag.push_back('\x03');
    tag.push_back('\0');
    tag.push_back('\0');
    const uint32_t size = static_cast<uint32_t>(frames.size());
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(static_cast<char>((size >> shift) & 0x7f)); // syncsafe
    return tag + frames;
}

/// A 1000 x 1000 cover of one hue with a pattern, as JPEG.
std::string coverJpeg(int index)
{
    juce::Image image(juce::Image::RGB, 1000, 1000, false);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour::fromHSV(static_cast<float>(index) / kSongs, 0.7f, 0.8f, 1.0f));
        g.setColour(juce::Colours::white.withAlpha(0.5f));
        for (int i = 0; i < 40; ++i)
            g.drawEllipse(500.0f - 12.0f * i, 500.0f - 12.0f * i, 24.0f * i, 24.0f * i, 3.0f);
    }
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat format;
    format.setQuality(0.9f);
    format.writeImageToStream(image, out);
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

void writeSong(const fs::path& file, int index)
{
    const uint32_t frames = static_cast<uint32_t>(44100.0 * kSongSeconds);
    std::string comm;
    putBE16(comm, 2);
    putBE32(comm, frames);
    putBE16(comm, 16);
    comm += std::string("\x40\x0e\xac\x44\0\0\0\0\0\0", 10); // 44100 as an 80-bit extended number
    std::string ssnd(8, '\0');
    ssnd.reserve(8 + frames * 4);
    const double step = 2.0 * M_PI * (220.0 + 55.0 * index) / 44100.0;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(std::lround(6000.0 * std::sin(step * i)));
        putBE16(ssnd, static_cast<uint16_t>(v));
        putBE16(ssnd, static_cast<uint16_t>(v));
    }
    const std::string album = "Album " + std::to_string(index / 2 + 1);
    const std::string form = std::string("AIFF") + chunk("COMM", comm) + chunk("SSND", ssnd) +
                             chunk("ID3 ", id3Tag("Song " + std::to_string(index + 1),
                                                  "Artist " + std::to_string(index / 4 + 1), album, coverJpeg(index)));
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << chunk("FORM", form);
}

/// A private XDG tree (removed at exit) holding the library.
void makeSandbox()
{
    std::string templ = (fs::temp_directory_path() / "virelo-watch-bench-XXXXXX").string();
    static const fs::path root = ::mkdtemp(templ.data());
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        fs::create_directories(root / v);
        fs::permissions(root / v, fs::perms::owner_all);
        ::setenv(v, (root / v).c_str(), 1);
    }
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(root, ec);
    });
    platform::UserDefaults::resetStandardForTesting();
    const fs::path documents = VRLApplicationPaths::documentsDirectory();
    for (int i = 0; i < kSongs; ++i)
        writeSong(documents / ("Album " + std::to_string(i / 2 + 1)) / (std::to_string(i + 1) + ".aif"), i);
}

// ---- The player, made once and kept playing ----

struct Player {
    Player()
    {
        makeSandbox();
        session::AudioSession& audio = session::AudioSession::sharedInstance();
        audio.setAlsaConfiguration("pcm.virelo_bench_null { type null }\n");
        audio.setOutputDeviceName("virelo_bench_null");
        audio.setPacingSpeed(1.0);

        VRLSettingController* settings = VRLSettingController::createInstance();
        HighResolutionSongLibrary& library = HighResolutionSongLibrary::sharedInstance();
        library.setupLibrary();
        library.monitor().setSettleDelay(0.0); // the files are complete
        library.monitor().loadAudioFiles();
        library.parse();
        host = VRLHost::acquireInstance();
        VRLHostEQControl::connectSharedModel();
        settings->load();
        host->setRepeat(true);

        std::vector<VRLSongIdentifier> list;
        for (const SongPropertyPtr& song : library.allSongs()) {
            if (song == nullptr)
                continue;
            VRLSongIdentifier id;
            id.isEmpty = false;
            id.filePath = song->filePath().value_or(std::string());
            id.songID = song->identifier();
            id.playlistInfo.isEmpty = false;
            id.playlistInfo.songListType = VRLSongListTypeSongs;
            list.push_back(id);
        }
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.filePath < b.filePath; });
        songCount = list.size();
        host->setSongList(list);
        if (!list.empty() && host->playSong(list.front(), false))
            host->setPlayerStatus(VRLPlayerStatus::Play);

        watch = VRLAppleWatchController::sharedInstance();
        watch->observeHostAndEqualiser();
        std::string error;
        serving = watch->startServing(&error);
        dispatch::runMainQueueUntil([] { return false; }, 0.5);
    }

    VRLHost* host = nullptr;
    std::shared_ptr<VRLAppleWatchController> watch;
    size_t songCount = 0;
    bool serving = false;
};

Player& player()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI(); // kept until the process ends
    (void)juce;
    static auto* instance = new Player(); // kept playing until the process ends
    return *instance;
}

watchkit::Dictionary command(const std::string& name, watchkit::Dictionary args = {})
{
    args["command"] = PropertyValue(name);
    return args;
}

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const size_t index = static_cast<size_t>(std::ceil(p * static_cast<double>(samples.size()))) - 1;
    return samples[std::min(index, samples.size() - 1)];
}

// ---- The fire: remotes on their own threads asking all the time ----

class Fire
{
public:
    Fire()
    {
        for (int i = 0; i < kFiringRemotes; ++i)
            threads.emplace_back([this, i] { run(i); });
    }
    /// Stops the remotes; the main queue runs meanwhile, so that requests they wait on are answered.
    ~Fire()
    {
        stopping.store(true);
        dispatch::runMainQueueUntil([this] { return finished.load() == kFiringRemotes; }, 30.0);
        for (std::thread& t : threads)
            t.join();
    }
    std::vector<double> takeTimes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(times, {});
    }

private:
    void run(int index)
    {
        watchkit::WatchKitClient remote;
        auto ask = [&](const watchkit::Dictionary& request) {
            const Clock::time_point start = Clock::now();
            remote.sendRequest(request, 10.0);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::lock_guard<std::mutex> lock(mutex);
            times.push_back(ms);
        };
        if (remote.connect()) {
            ask(command("activate"));
            // What a person does with a remote, often: look, set the volume, pick an equaliser preset.
            const char* const stream[] = {
                "retrievePlayingState",     "retrieveCurrentTrack", "retrieveVolume",       "retrievePresetEQNameList",
                "retrieveArtwork",          "retrievePlayingState", "retrieveCurrentTrack", "retrieveVolume",
                "retrievePresetEQNameList", "retrieveArtwork",      "setMasterVolume",      "selectPresetEQ"};
            for (size_t n = static_cast<size_t>(index) * 3; !stopping.load(); ++n) {
                const std::string name = stream[n % std::size(stream)];
                watchkit::Dictionary request = command(name);
                if (name == "setMasterVolume")
                    request["masterVolume"] = PropertyValue(0.5 + 0.1 * static_cast<double>(n % 5));
                else if (name == "selectPresetEQ")
                    request["index"] = PropertyValue(static_cast<int64_t>(n % 7));
                ask(request);
                // Every event is followed by its request, as the remote program does.
                while (auto event = remote.nextEvent(0.0)) {
                    const std::string name = event->substr(event->rfind('.') + 1);
                    if (name == "playingStatusChanged")
                        ask(command("retrievePlayingState"));
                    else if (name == "currentTrackChanged")
                        ask(command("retrieveCurrentTrack"));
                    else if (name == "artworkChanged")
                        ask(command("retrieveArtwork"));
                    else if (name == "volumeChanged")
                        ask(command("retrieveVolume"));
                    else
                        ask(command("retrievePresetEQNameList"));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(kFiringGapMs));
            }
            ask(command("deactivate"));
        }
        finished.fetch_add(1);
    }

    std::vector<std::thread> threads;
    std::atomic<bool> stopping{false};
    std::atomic<int> finished{0};
    std::mutex mutex;
    std::vector<double> times;
};

/// Runs the main queue for a while.
void pump(double seconds)
{
    dispatch::runMainQueueUntil([] { return false; }, seconds);
}

/// One measured request from its own remote; the main queue runs meanwhile. The reply time in ms (negative when
/// no reply came).
double measure(watchkit::WatchKitClient& remote, const watchkit::Dictionary& request)
{
    auto reply = std::async(std::launch::async, [&] {
        const Clock::time_point start = Clock::now();
        const bool ok = remote.sendRequest(request, 10.0).ok;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        while (remote.nextEvent(0.0)) {
        } // this remote is not active; nothing should come, and nothing is kept
        return ok ? ms : -1.0;
    });
    dispatch::runMainQueueUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                30.0);
    return reply.get();
}

void runReplies(benchmark::State& state, const std::string& name)
{
    Player& p = player();
    if (!p.serving || p.songCount == 0) {
        state.SkipWithError("the player could not be set up");
        return;
    }
    watchkit::WatchKitClient remote;
    if (!remote.connect()) {
        state.SkipWithError("no watch socket");
        return;
    }
    std::vector<double> times;
    std::vector<double> others;
    {
        Fire fire;
        pump(0.5); // the fire is under way
        fire.takeTimes();
        int64_t n = 0;
        for (auto _ : state) {
            watchkit::Dictionary request = command(name);
            if (name == "selectPresetEQ") // each time another factory preset, so each one changes the setting
                request["index"] = PropertyValue(n % 7);
            const double ms = measure(remote, request);
            if (ms < 0.0) {
                state.SkipWithError("a request got no reply");
                break;
            }
            state.SetIterationTime(ms / 1000.0);
            times.push_back(ms);
            ++n;
            pump(kMeasuredGapSeconds);
        }
        others = fire.takeTimes();
    }
    state.counters["p50_ms"] = percentile(times, 0.50);
    state.counters["p99_ms"] = percentile(times, 0.99);
    state.counters["max_ms"] = times.empty() ? 0.0 : *std::max_element(times.begin(), times.end());
    state.counters["all_p50_ms"] = percentile(others, 0.50);
    state.counters["all_p99_ms"] = percentile(others, 0.99);
}

void BM_WatchReply_selectPresetEQ(benchmark::State& state)
{
    runReplies(state, "selectPresetEQ");
}
void BM_WatchReply_forward(benchmark::State& state)
{
    runReplies(state, "forward");
}
void BM_WatchReply_backward(benchmark::State& state)
{
    runReplies(state, "backward");
}

const int64_t kReplies = benchSize<int64_t>(400, 3);
BENCHMARK(BM_WatchReply_selectPresetEQ)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kReplies);
BENCHMARK(BM_WatchReply_forward)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kReplies);
BENCHMARK(BM_WatchReply_backward)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kReplies);

} // namespace
