#include "app/services/VRLUsageLogger.h"

#include "app/services/VRLCloudReporter.h"
#include "app/services/VRLDeploymentSettings.h"

const std::array<const char*, VRLUsageLogger::eventCount>& VRLUsageLogger::eventNames()
{
    static const std::array<const char*, eventCount> names = {
        "SongList iPod",
        "SongList HiRes",
        "SongList PlayLists",
        "SongList Artists",
        "SongList Songs",
        "SongList Albums",
        "SongList Genres",
        "SongList Compilations",
        "SongList Composers",
        "SongList Formats",
        "SongList SampleRates",
        "SongList Search",
        "SongList Setting",
        "SongList Cloud",
        "SongList NowPlaying",
        "Setting OutputChannels",
        "Setting SampleRate",
        "SettingBufferSize",
        "Setting RealTimeConversion",
        "Setting VolumeControl",
        "Setting ResumePlayback",
        "Setting UpdateHiResLibrary",
        "Setting Faq",
        "Setting WriteReview",
        "Player PlayPause",
        "Player FF",
        "Player REW",
        "Player Shuffle",
        "Player Repeat",
        "Player EQ",
        "Player Setting",
        "Player ShareTwitter",
        "Player ShareFacebook",
        "Eq OnOff",
        "Eq Presets",
        "Eq Gain",
        "Eq GainKnob",
    };
    return names;
}

VRLUsageLogger* VRLUsageLogger::sharedInstance()
{
    // Lives until the process ends.
    static VRLUsageLogger* instance =
        new VRLUsageLogger(platform::UserDefaults::standard(), VRLOutboxWriter::sharedWriter());
    return instance;
}

VRLUsageLogger::VRLUsageLogger(platform::UserDefaults& store, std::shared_ptr<VRLOutboxWriter> outboxWriter)
    : defaults(store), writer(std::move(outboxWriter))
{
}

void VRLUsageLogger::startSession()
{
    startSession(VRLDeploymentSettings::loadDefault().analyticsApiKey);
}

void VRLUsageLogger::startSession(const std::string& key)
{
    // Kept for an uploader; never logged and never written to the outbox.
    std::lock_guard<std::mutex> guard(mutex);
    apiKey = key;
}

void VRLUsageLogger::reportEvent(const std::string& name)
{
    // Compare, store and hand over under one lock: two callers cannot interleave, and events reach the outbox in
    // the order they were logged.
    std::lock_guard<std::mutex> guard(mutex);
    if (name == lastEvent)
        return;
    lastEvent = name;
    // Analytics is opt-in, as the backend reports are.
    if (!writer || !VRLCloudReporter::isAnalyticsAllowed(defaults))
        return;
    writer->async([name](ServiceOutbox& outbox) { outbox.save("Event", {{"name", name}}); });
}

std::string VRLUsageLogger::lastEventType() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return lastEvent;
}

void VRLUsageLogger::waitUntilSaved()
{
    if (writer)
        writer->waitUntilSaved();
}
