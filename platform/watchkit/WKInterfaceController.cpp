/*
 * Gives a page its root group, sized to the device's screen, and carries its requests to the one
 * parent application shared by all pages. Replies and row taps can arrive after the page is gone,
 * so both handlers hold a weak pointer to the page's lifetime token and do nothing once it has
 * expired.
 */
#include "platform/watchkit/WKInterfaceController.h"

#include "platform/watchkit/WKInterfaceDevice.h"
#include "platform/watchkit/WKInterfaceTable.h"

namespace watchkit
{

namespace
{

// Not owned: it must be set to null or replaced before the object it points to is destroyed.
WKParentApplication* currentParent = nullptr;

} // namespace

WKInterfaceController::WKInterfaceController()
{
    const juce::Rectangle<float> screen = WKInterfaceDevice::currentDevice().screenBounds();
    root.setSize(static_cast<int>(screen.getWidth()), static_cast<int>(screen.getHeight()));
    root.setBackgroundColor(WKTheme::background);
}

WKInterfaceController::~WKInterfaceController() = default;

void WKInterfaceController::awakeWithContext(const platform::PropertyValue&) {}

void WKInterfaceController::willActivate()
{
    // A page that overrides this or didDeactivate must call the base version, or isActive stays as
    // it was.
    active = true;
}

void WKInterfaceController::didDeactivate()
{
    active = false;
}

void WKInterfaceController::table(WKInterfaceTable&, int64_t) {}

bool WKInterfaceController::openParentApplication(const Dictionary& userInfo, ReplyHandler reply)
{
    if (currentParent == nullptr)
        return false;
    // The token dies with the controller. Holding it weakly lets the handler notice that without
    // keeping anything of the page alive.
    std::weak_ptr<int> alive = lifetime;
    currentParent->sendRequest(userInfo,
                               [alive, reply = std::move(reply)](const Dictionary* info, const std::string& error) {
                                   if (!alive.expired() && reply)
                                       reply(info, error);
                               });
    return true;
}

void WKInterfaceController::setParentApplication(WKParentApplication* parent)
{
    currentParent = parent;
}

WKParentApplication* WKInterfaceController::parentApplication()
{
    return currentParent;
}

void WKInterfaceController::connectTable(WKInterfaceTable& table)
{
    std::weak_ptr<int> alive = lifetime;
    // The token is tested before this is used, as the table may outlive the page. The parameter
    // hides the method of the same name, hence this->table.
    table.setSelectionHandler([this, alive](WKInterfaceTable& tapped, int64_t rowIndex) {
        if (!alive.expired())
            this->table(tapped, rowIndex);
    });
}

} // namespace watchkit
