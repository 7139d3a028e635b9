#pragma once
// The network-reachability monitor. Nothing in this system sends data off the machine yet, so the monitor that is
// installed by default always answers "not reachable"; an uploader that drains the outbox would install one that
// tells the truth.
#include <memory>

enum class NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

class Reachability
{
public:
    virtual ~Reachability() = default;

    /// The current status of the internet connection.
    virtual NetworkStatus currentReachabilityStatus() const { return NetworkStatus::NotReachable; }

    /// The monitor for the internet connection. Thread-safe.
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();
    /// Installs another monitor (null restores the default one). Thread-safe.
    static void setReachabilityForInternetConnection(std::shared_ptr<Reachability> monitor);
};
