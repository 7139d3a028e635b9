#pragma once
// Usage events for the analytics service, by name; an event that repeats the one logged just before is dropped.
// Events are kept in the local outbox ("Event" records) and only while the user allows analytics.
#include "app/services/VRLOutboxWriter.h"

#include "platform/foundation/UserDefaults.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>

class VRLUsageLogger
{
public:
    static constexpr size_t eventCount = 37;
    /// The event names, from "SongList iPod" to "Eq GainKnob"; callers pass these names.
    static const std::array<const char*, eventCount>& eventNames();

    /// The one logger, created on first use (thread-safe) on the standard user defaults and the application's
    /// outbox.
    static VRLUsageLogger* sharedInstance();

    VRLUsageLogger(platform::UserDefaults& defaults, std::shared_ptr<VRLOutboxWriter> writer);
    VRLUsageLogger(const VRLUsageLogger&) = delete;
    VRLUsageLogger& operator=(const VRLUsageLogger&) = delete;

    /// Starts the analytics session with the deployment's API key (read from the deployment settings).
    void startSession();
    /// Starts the analytics session with the given API key.
    void startSession(const std::string& apiKey);

    /// Logs the event unless it equals the one logged last. Thread-safe.
    void reportEvent(const std::string& name);

    /// The name logged last ("" at first).
    std::string lastEventType() const;

    /// Waits until the events handed over so far are stored (tests and shutdown).
    void waitUntilSaved();

private:
    platform::UserDefaults& defaults;
    std::shared_ptr<VRLOutboxWriter> writer;
    mutable std::mutex mutex;
    std::string lastEvent;
    std::string apiKey;
};
