// The player screen for virelo-shots: a private data folder with one generated, tagged song, the library
// scanned, the real host on ALSA's null sink, and the screen shown in a window of the shot's size, paused,
// playing, with the share picker open, with the compose sheet, pushed inside the root screen's search, and with
// nothing left to play (its song's file deleted after the library listed it).
#include "tools/virelo-shots/ShotRegistry.h"

#include "app/browser/VRLSongListViewController.h"
#include "app/host/VRLHost.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongQuery.h"
#include "app/library/VRLDocumentsFileMonitor.h"
#include "app/services/VRLEQManager.h"
#include "app/services/VRLSettingController.h"
#include "app/shell/VRLSongPlayerViewController.h"
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/session/AudioSession.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISearchController.h"
#include "platform/ui/UIWindow.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace virelo::shots
{
namespace
{

/// A 16-bit stereo WAV of a quiet tone with title, artist and album in its INFO list.
bool writeSong(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    juce::File file(path.string());
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return false;
    juce::StringPairArray tags;
    tags.set(juce::WavAudioFormat::riffInfoTitle, "Night Drive Along The Coastal Road");
    tags.set(juce::WavAudioFormat::riffInfoArtist, "The Quiet Hours");
    tags.set(juce::WavAudioFormat::riffInfoProductName, "Coastal Lines");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), 96000, 2, 24, tags, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    const int frames = 96000 * 3;
    juce::AudioBuffer<float> buffer(2, frames);
    for (int i = 0; i < frames; ++i) {
        const float v = 0.1f * std::sin(2.0f * juce::MathConstants<float>::pi * 440.0f * i / 96000.0f);
        buffer.setSample(0, i, v);
        buffer.setSample(1, i, v);
    }
    return writer->writeFromAudioSampleBuffer(buffer, 0, frames);
}

/// Everything the screen runs on, made once for all player shots.
class PlayerRig
{
public:
    PlayerRig()
    {
        char pattern[] = "/tmp/virelo-shots-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        root = pattern;
        const char* variables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
        const char* folders[] = {"data", "config", "cache", "runtime"};
        for (size_t i = 0; i < std::size(variables); ++i) {
            const auto dir = root / folders[i];
            std::filesystem::create_directories(dir);
            chmod(dir.c_str(), 0700);
            setenv(variables[i], dir.c_str(), 1);
        }
        platform::UserDefaults::resetStandardForTesting();
        const std::string song = "The Quiet Hours/Night Drive.wav";
        const std::string gone = "The Quiet Hours/River Song.wav";
        const std::filesystem::path documents = root / "data" / "virelo" / "Documents";
        if (!writeSong(documents / song) || !writeSong(documents / gone))
            return;
        monitor = std::make_unique<VRLDocumentsFileMonitor>();
        library = std::make_unique<HighResolutionSongLibrary>(*monitor);
        HighResolutionSongLibrary::setSharedInstanceForTesting(library.get());
        monitor->setSettleDelay(0.0);
        monitor->loadAudioFiles();
        library->parse();
        std::error_code removed;
        std::filesystem::remove(documents / gone, removed); // listed, but nothing left to play
        // Play into ALSA's null sink, paced by the output unit: nothing is heard.
        session::AudioSession::sharedInstance().setOutputDeviceName("null");
        settings = VRLSettingController::createInstance();
        host = VRLHost::acquireInstance();
        settings->load();
        VRLEQManager::sharedInstance();
        entry.isEmpty = false;
        entry.filePath = song;
        entry.playlistInfo.isEmpty = false;
        entry.playlistInfo.songListType = VRLSongListTypeSongs;
        if (auto found = library->queryOneSong(SongQuery::initWithFilePath(song)))
            entry.songID = found->identifier();
        goneEntry = entry;
        goneEntry.filePath = gone;
        if (auto found = library->queryOneSong(SongQuery::initWithFilePath(gone)))
            goneEntry.songID = found->identifier();
        host->setSongList({entry});
        // The null sink has no mixer, so the application's own volume slider is the one shown.
        host->setMasterVolumeEnabled(true);
        host->setMasterVolume(-9.0f);
    }
    ~PlayerRig()
    {
        window.reset();
        if (host != nullptr) {
            host->setPlayerStatus(VRLPlayerStatus::Stop);
            VRLHost::releaseInstance();
        }
        VRLAudioDeviceManager::deleteInstance();
        VRLSettingController::deleteInstance();
        HighResolutionSongLibrary::setSharedInstanceForTesting(nullptr);
        library.reset();
        monitor.reset();
        std::error_code ec;
        if (!root.empty())
            std::filesystem::remove_all(root, ec);
    }

    enum class State { Paused, Playing, Sharing, Composing, FromSearch, NothingLeft };

    std::shared_ptr<UIView> show(CGSize size, State state)
    {
        if (host == nullptr)
            return nullptr;
        auto& clock = platform::ui::AnimationClock::shared();
        clock.setManual(true, clock.now());
        window = UIWindow::create(CGRectMake(0, 0, size.width, size.height));
        host->setPlayerStatus(VRLPlayerStatus::Pause);
        if (host->hasCurrentSong())
            host->setPlayPosition(0.0);
        if (state == State::FromSearch)
            return showFromSearch();
        // With nothing left the screen is for the song whose file went: its load finds nothing to play.
        auto player =
            VRLSongPlayerViewController::initWithSongListInfo(state == State::NothingLeft ? goneEntry : entry);
        player->setAutoStartPlaying(state == State::Playing);
        window->setRootViewController(player);
        window->layoutIfNeeded();
        dispatch::runMainQueueUntil([] { return false; }, 0.2);
        // The artwork is decoded on the page's queue: the shot waits until it has arrived.
        if (VRLFullscreenArtworkViewController* page = player->fullscreenArtworkVc())
            dispatch::runMainQueueUntil([page] { return page->artworkCache().queuedDecodes() == 0; }, 5.0);
        if (state == State::Playing)
            dispatch::runMainQueueUntil([&] { return player->isPlayingShown(); }, 5.0);
        if (state == State::Sharing || state == State::Composing)
            player->shareButtonPushed(player->shareButton());
        if (state == State::Composing) {
            clock.advance(1.0);
            player->selectSNSServiceType(SLServiceTypeTwitter);
        }
        clock.advance(1.0); // presentations and blinks end
        window->layoutIfNeeded();
        return window;
    }

private:
    /// The root screen searching the library for the song; the song chosen pushes its player inside the search.
    std::shared_ptr<UIView> showFromSearch()
    {
        platform::UserDefaults::standard().setBool(true, VRLSongListViewController::tutorialDisplayedKey);
        auto list = std::make_shared<VRLSongListViewController>(*library);
        window->setRootViewController(std::make_shared<UINavigationController>(list));
        window->layoutIfNeeded();
        list->changeSegmentedControlValue(1, false);
        UIView::setAnimationsEnabled(false);
        list->searchButtonPushed();
        if (const auto& search = list->searchController())
            search->searchBar()->searchTextField()->insertText("Night"); // as typed
        if (host->playSong(entry, false))
            list->nowPlayingButtonPushed(false);
        UIView::setAnimationsEnabled(true);
        dispatch::runMainQueueUntil([] { return false; }, 0.2); // the artwork arrives
        platform::ui::AnimationClock::shared().advance(1.0);
        window->layoutIfNeeded();
        return window;
    }

    std::filesystem::path root;
    std::unique_ptr<VRLDocumentsFileMonitor> monitor;
    std::unique_ptr<HighResolutionSongLibrary> library;
    VRLSettingController* settings = nullptr;
    VRLHost* host = nullptr;
    VRLSongIdentifier entry;
    VRLSongIdentifier goneEntry;
    std::shared_ptr<UIWindow> window;
};

std::unique_ptr<PlayerRig>& rig()
{
    static std::unique_ptr<PlayerRig> shared;
    return shared;
}

std::shared_ptr<UIView> showPlayer(CGSize size, PlayerRig::State state)
{
    if (rig() == nullptr)
        rig() = std::make_unique<PlayerRig>();
    return rig()->show(size, state);
}

} // namespace

std::shared_ptr<UIView> makePlayerPausedView(CGSize size)
{
    return showPlayer(size, PlayerRig::State::Paused);
}

std::shared_ptr<UIView> makePlayerPlayingView(CGSize size)
{
    return showPlayer(size, PlayerRig::State::Playing);
}

std::shared_ptr<UIView> makePlayerShareView(CGSize size)
{
    return showPlayer(size, PlayerRig::State::Sharing);
}

std::shared_ptr<UIView> makePlayerComposeView(CGSize size)
{
    return showPlayer(size, PlayerRig::State::Composing);
}

std::shared_ptr<UIView> makePlayerFromSearchView(CGSize size)
{
    return showPlayer(size, PlayerRig::State::FromSearch);
}

std::shared_ptr<UIView> makePlayerNothingLeftView(CGSize size)
{
    return showPlayer(size, PlayerRig::State::NothingLeft);
}

void releasePlayerShots()
{
    rig().reset();
}

} // namespace virelo::shots
