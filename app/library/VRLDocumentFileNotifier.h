#pragma once
// Turns "VRLDocumentsChanged" and "VRLDocumentsRefreshed" into "VRLHiResSongsUpdated" on the main queue (after a
// hop through the global queue), so that the browser screens reload on the main thread.
#include "platform/foundation/NotificationCenter.h"

class VRLDocumentFileNotifier
{
public:
    static constexpr const char* hiResSongsUpdatedNotification = "VRLHiResSongsUpdated";

    VRLDocumentFileNotifier();
    ~VRLDocumentFileNotifier();
    VRLDocumentFileNotifier(const VRLDocumentFileNotifier&) = delete;
    VRLDocumentFileNotifier& operator=(const VRLDocumentFileNotifier&) = delete;

    /// Global queue, then main queue, then the post.
    void importSongs();

private:
    platform::ScopedObserver changed;
    platform::ScopedObserver refreshed;
};
