#pragma once
// Test doubles shared by the services' tests.
#include "platform/services/Reachability.h"

#include <atomic>

namespace servicetest
{

/// A reachability monitor that says what the test sets.
class FixedReachability : public Reachability
{
public:
    explicit FixedReachability(NetworkStatus s) : status(s) {}
    NetworkStatus currentReachabilityStatus() const override { return status.load(); }
    std::atomic<NetworkStatus> status;
};

} // namespace servicetest
