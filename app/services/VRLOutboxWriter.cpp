/*
 * Runs work on an outbox through one serial queue, so that the outbox is used by one task at a
 * time and in the order of the calls. The queue's tasks share a State, which opens the outbox when
 * the first work arrives and keeps it for later work. Printing goes around the queue with an
 * outbox object of its own.
 */
#include "app/services/VRLOutboxWriter.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/AppFolders.h"

#include <system_error>

// Touched only by tasks of the writer's serial queue.
struct VRLOutboxWriter::State {
    std::filesystem::path path;
    std::unique_ptr<ServiceOutbox> outbox;
    bool failed = false;

    ServiceOutbox* open()
    {
        // A failed opening is remembered and not tried again: this work and all later work of the
        // same writer is dropped.
        if (!outbox && !failed) {
            outbox = std::make_unique<ServiceOutbox>(path);
            if (!outbox->isOpen()) {
                outbox.reset();
                failed = true;
            }
        }
        return outbox.get();
    }
};

std::shared_ptr<VRLOutboxWriter> VRLOutboxWriter::sharedWriter()
{
    static const std::shared_ptr<VRLOutboxWriter> writer = std::make_shared<VRLOutboxWriter>(defaultOutboxPath());
    return writer;
}

std::filesystem::path VRLOutboxWriter::defaultOutboxPath()
{
    // $XDG_DATA_HOME/virelo, the parent of the Library folder.
    const std::filesystem::path folder = platform::AppFolders::library(false).parent_path();
    platform::AppFolders::ensurePrivateDirectory(folder);
    return folder / "outbox.sqlite";
}

bool VRLOutboxWriter::printOutbox(std::ostream& out, const std::filesystem::path& outboxPath)
{
    std::error_code ec;
    // Checked before the outbox is constructed; the error code form returns false on a file system
    // error instead of throwing.
    if (!std::filesystem::is_regular_file(outboxPath, ec))
        return false;
    ServiceOutbox outbox(outboxPath);
    if (!outbox.isOpen())
        return false;
    outbox.print(out);
    return true;
}

VRLOutboxWriter::VRLOutboxWriter(std::filesystem::path outboxPath)
    : path(std::move(outboxPath)), state(std::make_shared<State>()), queue(dispatch::createSerialQueue("outbox"))
{
    // Set before any task can be queued, so it needs no lock. State has its own copy because it
    // may outlive the writer.
    state->path = path;
}

VRLOutboxWriter::~VRLOutboxWriter() = default;

void VRLOutboxWriter::async(std::function<void(ServiceOutbox&)> work)
{
    // The task keeps the state alive, so it may outlive the writer.
    queue->async([state = state, work = std::move(work)] {
        if (ServiceOutbox* outbox = state->open())
            work(*outbox);
    });
}

void VRLOutboxWriter::waitUntilSaved()
{
    // An empty task on a serial queue runs only after everything queued before it.
    queue->sync([] {});
}
