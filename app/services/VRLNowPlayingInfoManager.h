#pragma once
// The fields that the desktop's media widgets show for the current song, handed to the now-playing centre on
// request. The host sets them on the main thread and then asks for an update.
#include "platform/mediaplayer/NowPlayingInfoCenter.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <string>

class VRLNowPlayingInfoManager
{
public:
    /// The shared manager, created on first call; it publishes to the application's now-playing centre.
    static VRLNowPlayingInfoManager* sharedManager();

    /// A manager that publishes to the centre the source returns when asked (null: nothing to publish to).
    explicit VRLNowPlayingInfoManager(std::function<platform::NowPlayingInfoCenter*()> centerSource);

    const std::string& title() const { return titleText; }
    void setTitle(std::string title) { titleText = std::move(title); }
    const std::string& artist() const { return artistText; }
    void setArtist(std::string artist) { artistText = std::move(artist); }
    const std::string& album() const { return albumText; }
    void setAlbum(std::string album) { albumText = std::move(album); }
    double currentTime() const { return elapsed; }
    void setCurrentTime(double seconds) { elapsed = seconds; }
    double totalTime() const { return duration; }
    void setTotalTime(double seconds) { duration = seconds; }
    double rate() const { return playbackRate; }
    void setRate(double rate) { playbackRate = rate; }
    /// The player's own volume as the desktop shows it, 0..1 (1.0: full, or the system volume in use).
    double volume() const { return playerVolume; }
    void setVolume(double volume) { playerVolume = volume; }
    const juce::Image& artwork() const { return artworkImage; }
    /// A null image clears the artwork. After shutDown nothing is kept (an image must not outlive JUCE).
    void setArtwork(juce::Image artwork)
    {
        if (!closed)
            artworkImage = std::move(artwork);
    }

    /// Builds the now-playing information from the fields and replaces what the centre shows. Without a centre
    /// (no session bus) it does nothing, and says so once on the standard error stream.
    void updateNowPlayingInfo();
    /// No song is current: clears the song's fields (texts, times, rate and artwork; the volume stays) and tells the
    /// centre that nothing plays, so the desktop shows no track, stopped. Without a centre as updateNowPlayingInfo.
    void clearNowPlayingInfo();

    /// The information as updateNowPlayingInfo hands it over.
    platform::NowPlayingInfo nowPlayingInfo() const;

    /// Before the program ends (main thread, while JUCE still runs): drops the artwork and disconnects the
    /// application's now-playing centre, joining its bus thread; nothing is published afterwards.
    static void shutDown();
    /// Lets the shared manager publish again after shutDown, to a newly connected centre (tests).
    static void reopenForTesting();

private:
    /// Hands what is shown to the centre (nullopt: nothing plays).
    void publish(std::optional<platform::NowPlayingInfo> info);

    std::function<platform::NowPlayingInfoCenter*()> centerSource;
    bool reportedMissingCenter = false;
    bool closed = false;
    std::string titleText;
    std::string artistText;
    std::string albumText;
    double elapsed = 0.0;
    double duration = 0.0;
    double playbackRate = 0.0;
    double playerVolume = 1.0;
    juce::Image artworkImage;
};
