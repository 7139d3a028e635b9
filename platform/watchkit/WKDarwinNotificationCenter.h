#pragma once
// The remote's side of name-only notifications: observers of exact names. The connection to the player hands
// every event name that arrives on the socket to postNotification, which calls the observers of that name.
// Names not beginning with the application identifier and a dot are never delivered. Main thread only.
#include <functional>
#include <string>
#include <vector>

namespace watchkit
{

class WKDarwinNotificationCenter
{
public:
    using Callback = std::function<void(const std::string& name)>;

    static WKDarwinNotificationCenter& darwinNotifyCenter();

    /// The application identifier whose names are delivered ("org.virelo.player" unless the bundle's
    /// Info.json names another).
    void setApplicationIdentifier(std::string identifier) { applicationIdentifier = std::move(identifier); }
    const std::string& getApplicationIdentifier() const { return applicationIdentifier; }

    void addObserver(const void* observer, const std::string& name, Callback callback);
    void removeObserver(const void* observer, const std::string& name);
    void removeEveryObserver(const void* observer);
    /// Names an observer observes now.
    std::vector<std::string> observedNames(const void* observer) const;

    /// Delivers a name to its observers; names of other applications are dropped.
    void postNotification(const std::string& name);

private:
    WKDarwinNotificationCenter();

    struct Observation {
        const void* observer;
        std::string name;
        Callback callback;
        unsigned long long serial;
    };
    std::string applicationIdentifier;
    std::vector<Observation> observations;
    unsigned long long nextSerial = 1;
};

} // namespace watchkit
