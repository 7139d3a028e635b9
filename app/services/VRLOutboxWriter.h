#pragma once
// Writes records to the local outbox in the background, one at a time and in order, on a serial queue. The
// outbox is opened on first use. Shared by the backend reporter and the usage logger.
#include "platform/services/ServiceOutbox.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace dispatch
{
class Queue;
}

class VRLOutboxWriter
{
public:
    /// The application's writer, on $XDG_DATA_HOME/virelo/outbox.sqlite.
    static std::shared_ptr<VRLOutboxWriter> sharedWriter();
    /// The application's outbox file.
    static std::filesystem::path defaultOutboxPath();

    /// Prints the application's outbox, one JSON object per record (what `virelo-cli outbox` shows). Creates
    /// nothing: without an outbox it prints nothing and returns false.
    static bool printOutbox(std::ostream& out, const std::filesystem::path& outboxPath = defaultOutboxPath());

    explicit VRLOutboxWriter(std::filesystem::path outboxPath);
    ~VRLOutboxWriter();
    VRLOutboxWriter(const VRLOutboxWriter&) = delete;
    VRLOutboxWriter& operator=(const VRLOutboxWriter&) = delete;

    /// Runs work with the open outbox on the writer's queue and returns at once (fire and forget). Work is
    /// dropped when the outbox cannot be opened or the queues are shutting down. Thread-safe.
    void async(std::function<void(ServiceOutbox&)> work);
    /// Waits until everything handed over so far has been written (or dropped).
    void waitUntilSaved();

    const std::filesystem::path& outboxPath() const { return path; }

private:
    struct State;
    std::filesystem::path path;
    std::shared_ptr<State> state;
    std::shared_ptr<dispatch::Queue> queue;
};
