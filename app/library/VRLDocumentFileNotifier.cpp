#include "app/library/VRLDocumentFileNotifier.h"

#include "app/library/VRLDocumentsFileMonitor.h"
#include "platform/dispatch/Dispatch.h"

VRLDocumentFileNotifier::VRLDocumentFileNotifier()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    auto observer = [this](const std::string&, const void*, const platform::NotificationCenter::UserInfo&) {
        importSongs();
    };
    changed = platform::ScopedObserver(
        center, center.addObserver(VRLDocumentsFileMonitor::documentsChangedNotification, observer));
    refreshed = platform::ScopedObserver(
        center, center.addObserver(VRLDocumentsFileMonitor::documentsRefreshedNotification, observer));
}

VRLDocumentFileNotifier::~VRLDocumentFileNotifier() = default;

void VRLDocumentFileNotifier::importSongs()
{
    // The tasks do not touch this object, so they may outlive it.
    dispatch::globalQueue().async([] {
        dispatch::mainQueue().async(
            [] { platform::NotificationCenter::defaultCenter().post(hiResSongsUpdatedNotification); });
    });
}
