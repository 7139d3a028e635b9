#pragma once
// Lets calls into an object run only while it is open. close() waits until the calls in progress on other threads
// have returned (a call on the closing thread itself, when close() comes from inside it, is not waited for), and
// no call starts after it. Calls may run concurrently and may nest. Tasks hold the gate by shared pointer, so they
// may outlive the object they call.
#include <condition_variable>
#include <functional>
#include <mutex>

namespace dispatch
{

class CallGate
{
public:
    /// Runs f unless the gate is closed; returns whether it ran.
    template <typename F> bool run(F&& f)
    {
        if (!enter())
            return false;
        Exit exit{*this};
        f();
        return true;
    }

    void close();
    bool isClosed();

private:
    struct Exit {
        CallGate& gate;
        ~Exit() { gate.leave(); }
    };

    bool enter();
    void leave();

    std::mutex mutex;
    std::condition_variable idle;
    int active = 0;
    bool closed = false;
};

} // namespace dispatch
