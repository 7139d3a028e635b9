// From launch to the first drawn frame of the key window, with a library cache of 10,000 songs: the launch
// sequence (settings, host on the null sink, equaliser model, stored state, root view, library set-up sent to the
// global queue, rating prompt), then one render of the window as its host draws it. The library's own set-up runs
// on the global queue meanwhile, as it does in the program.
#include "bench/BenchScale.h"

#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongLibraryHelper.h"
#include "app/library/SongProperty.h"
#include "app/library/VRLApplicationPaths.h"
#include "app/main/VRLAppDelegate.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{

namespace fs = std::filesystem;

// A private XDG tree with a catalogue cache of `songs` songs whose files exist (empty).
void makeSandbox(int songs)
{
    std::string templ = (fs::temp_directory_path() / "virelo-launch-bench-XXXXXX").string();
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
    const fs::path docs = VRLApplicationPaths::documentsDirectory();
    SongArray list;
    for (int i = 0; i < songs; ++i) {
        const std::string folder = "Artist " + std::to_string(i / 120) + "/Album " + std::to_string(i / 12);
        const std::string relative = folder + "/" + std::to_string(i % 12 + 1) + ".flac";
        fs::create_directories(docs / folder);
        std::ofstream(docs / relative).close();
        auto s = std::make_shared<SongProperty>();
        s->setFilePath(relative);
        s->setTitle("Song " + std::to_string(i));
        s->setArtist("Artist " + std::to_string(i / 120));
        s->setAlbumTitle("The Album " + std::to_string(i / 12));
        s->setFormat("FLAC");
        s->setSampleRate(i % 3 == 0 ? 96000 : 44100);
        s->setBitDepth(24);
        s->setTrackNumber(i % 12 + 1);
        list.push_back(s);
    }
    SongLibraryHelper::saveEntity(list, HighResolutionSongLibrary::entityName);
}

void BM_LaunchToFirstFrame(benchmark::State& state)
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI(); // kept until the process ends
    (void)juce;
    const int songs = benchSize(10000, 200);
    makeSandbox(songs);
    UIApplication& application = UIApplication::sharedApplication();
    for (auto _ : state) {
        VRLAppDelegate::Options options;
        options.showWindow = false;
        options.ownsJuce = false;
        options.serveConnections = false;
        auto delegate = std::make_shared<VRLAppDelegate>(options);
        application.resetForTesting();
        application.setDelegate(delegate);
        delegate->didFinishLaunching(application, {});
        const juce::Image frame = platform::ui::ViewSnapshot::render(*application.keyWindow(), 2.0);
        benchmark::DoNotOptimize(frame.getWidth());
        state.PauseTiming();
        // The library set-up finishes before the next launch, outside the measured time.
        dispatch::runMainQueueUntil([&] { return delegate->pendingBackgroundWork() == 0; }, 60.0);
        application.finishTermination();
        application.resetForTesting();
        state.ResumeTiming();
    }
    state.counters["songs"] = static_cast<double>(HighResolutionSongLibrary::sharedInstance().songNumber());
}
BENCHMARK(BM_LaunchToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
