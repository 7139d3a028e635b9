#pragma once
// The backend reporter. This base drops every report; the service that stores records derives from it (or
// fills it in) and is installed with setSharedInstance. Tests install a recording reporter the same way.
#include <cstdint>
#include <memory>
#include <string>

class VRLCloudReporter
{
public:
    virtual ~VRLCloudReporter() = default;

    /// Hands an internal error to the backend. Never blocks on the network and never fails visibly.
    virtual void reportInternalError(const std::string& name, int32_t code);

    /// The shared reporter, created on first use. Thread-safe.
    static std::shared_ptr<VRLCloudReporter> sharedInstance();
    /// Replaces the shared reporter (null restores a default one). Thread-safe.
    static void setSharedInstance(std::shared_ptr<VRLCloudReporter> reporter);
};
