#pragma once
// Base of the watch's page controllers. The window calls awakeWithContext once after making a page, then
// willActivate when the page is shown and didDeactivate when it goes away. A page reaches the player only through
// openParentApplication: a request dictionary goes to the parent application (the player, over the socket) and
// the reply block is called later on the main thread with the reply dictionary, or with an error.
#include "platform/foundation/PropertyValue.h"
#include "platform/watchkit/WKInterfaceGroup.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace watchkit
{

class WKInterfaceTable;

/// Where parent-application requests go (the socket connection, or a test's stand-in).
class WKParentApplication
{
public:
    using Dictionary = platform::PropertyValue::Dictionary;
    /// The reply: the reply dictionary (null for a null reply) and "" on success; null and an error code when
    /// the request failed.
    using ReplyHandler = std::function<void(const Dictionary* replyInfo, const std::string& error)>;

    virtual ~WKParentApplication() = default;
    /// Sends a request; the handler is called exactly once, later, on the main thread.
    virtual void sendRequest(const Dictionary& userInfo, ReplyHandler reply) = 0;
};

class WKInterfaceController
{
public:
    using Dictionary = platform::PropertyValue::Dictionary;
    using ReplyHandler = WKParentApplication::ReplyHandler;

    WKInterfaceController();
    virtual ~WKInterfaceController();
    WKInterfaceController(const WKInterfaceController&) = delete;
    WKInterfaceController& operator=(const WKInterfaceController&) = delete;

    virtual void awakeWithContext(const platform::PropertyValue& context);
    virtual void willActivate();
    virtual void didDeactivate();
    /// A row of one of the page's tables was tapped.
    virtual void table(WKInterfaceTable& table, int64_t rowIndex);

    /// Sends a request to the parent application. False when no parent application is set (the reply block is
    /// then not called). The reply block is not called once this controller is gone.
    bool openParentApplication(const Dictionary& userInfo, ReplyHandler reply);

    /// The process's parent application (set by the window or a test; not owned).
    static void setParentApplication(WKParentApplication* parent);
    static WKParentApplication* parentApplication();

    /// The page's interface: the group the window shows (156 x 195 points).
    WKInterfaceGroup& interfaceGroup() { return root; }
    bool isActive() const { return active; }

protected:
    /// Sends taps on a table's rows to table().
    void connectTable(WKInterfaceTable& table);

private:
    WKInterfaceGroup root;
    bool active = false;
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);
};

} // namespace watchkit
