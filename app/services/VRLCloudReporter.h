#pragma once
// Records for the maker's backend: the USB audio devices that users connect, internal errors, and the songs that
// are played. There is no backend here: records go to the local outbox, and only while the user has allowed
// analytics ("enable_analytics" true; absent means not allowed) and the network is reachable.
#include "app/services/VRLOutboxWriter.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/services/Reachability.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class VRLCloudReporter
{
public:
    /// The user-defaults key of the user's consent.
    static constexpr const char* enableAnalyticsKey = "enable_analytics";

    /// The one reporter, created on first use (thread-safe) on the standard user defaults, the application's
    /// outbox and the installed reachability monitor. Creating it makes it the receiver of internal errors.
    static VRLCloudReporter* sharedInstance();
    /// The application's short version.
    static std::string versionString();

    /// A reporter on the given defaults and outbox writer; a null monitor means the installed one.
    VRLCloudReporter(platform::UserDefaults& defaults, std::shared_ptr<VRLOutboxWriter> writer,
                     std::shared_ptr<Reachability> reachability = nullptr);
    VRLCloudReporter(const VRLCloudReporter&) = delete;
    VRLCloudReporter& operator=(const VRLCloudReporter&) = delete;

    /// The user allowed reporting: "enable_analytics" is present and true.
    bool isEnabled() const { return isAnalyticsAllowed(defaults); }
    /// The consent as read from a store of user defaults.
    static bool isAnalyticsAllowed(const platform::UserDefaults& defaults);
    /// The internet connection is reachable.
    bool isReachable() const;

    /// Gives the backend client its application identifier and client key (from the deployment settings).
    void setApplicationId(const std::string& applicationId, const std::string& clientKey);

    /// An "AudioDevice" record for an output port name.
    void reportAudioDevice(const std::string& name);
    /// An "Error" record.
    void reportInternalError(const std::string& name, int32_t code);
    /// A "SongInfo" record. A file path inside the Documents or Music folder is stored relative to it; any
    /// other local path is stored as its file name only.
    void reportSongInfo(const std::string& songTitle, const std::string& albumTitle, const std::string& albumArtist,
                        const std::string& format, const std::string& filePath, unsigned int sampleRate,
                        unsigned int outputSampleRate, bool isiPodSongList);

    /// Makes this reporter the receiver of the internal errors that reportInternalErrorOnce lets through (the
    /// shared instance does this when it is created). The reporter must then live until the process ends.
    void receiveInternalErrors();

    /// Replaces where the installation's time zone name comes from (tests); set before reporting.
    void setTimeZoneSource(std::function<std::string()> source) { timeZoneSource = std::move(source); }

    /// Waits until the records handed over so far are stored (tests and shutdown).
    void waitUntilSaved();

    /// The path as stored in a "SongInfo" record.
    static std::string pathForReport(const std::string& filePath);

private:
    bool mayReport() const;
    void save(std::string kind, std::vector<OutboxField> fields, bool withTimeZone);

    platform::UserDefaults& defaults;
    std::shared_ptr<VRLOutboxWriter> writer;
    std::shared_ptr<Reachability> reachability;
    std::function<std::string()> timeZoneSource = currentTimeZoneName;
    std::string applicationId;
    std::string clientKey;
};
