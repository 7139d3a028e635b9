#pragma once
// Incoming and ended calls. Linux has no telephony, so calls come only from postCallEvent (tests and a later
// integration); each call centre's handler runs on the thread that posts, as the platform delivers call events
// on a thread of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace session
{

inline constexpr const char* CTCallStateDialing = "CTCallStateDialing";
inline constexpr const char* CTCallStateIncoming = "CTCallStateIncoming";
inline constexpr const char* CTCallStateConnected = "CTCallStateConnected";
inline constexpr const char* CTCallStateDisconnected = "CTCallStateDisconnected";

struct CTCall {
    std::string callState;
    std::string callID;
};

class CallCenter
{
public:
    using Handler = std::function<void(const CTCall&)>;

    CallCenter();
    /// Once this returns, the handler is not called again and no call of it is still running on another thread.
    ~CallCenter();
    CallCenter(const CallCenter&) = delete;
    CallCenter& operator=(const CallCenter&) = delete;

    /// Replaces the handler (an empty one ignores calls). Any thread.
    void setCallEventHandler(Handler handler);

    /// Delivers a call event to every call centre's handler, on the calling thread.
    static void postCallEvent(const CTCall& call);

    struct Shared;

private:
    std::shared_ptr<Shared> shared;
};

} // namespace session
