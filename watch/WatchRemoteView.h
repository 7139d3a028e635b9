#pragma once
// The remote's screen: while a player serves the socket, the player page and the equaliser page lie side by side
// on one strip, one page wide in view, switched by a horizontal swipe (or a tap on the page dots); both pages
// are active while connected, so each follows the player's events. While no player runs it says "Not
// connected" and keeps trying, and so it does when the player refuses it for having as many remotes as it takes,
// saying that instead; the pages are made afresh for each connection, so nothing stale is shown.
#include "platform/watchkit/WKParentApplicationConnection.h"
#include "watch/EQInterfaceController.h"
#include "watch/InterfaceController.h"

#include <filesystem>
#include <memory>
#include <string>

class WatchRemoteView : public juce::Component
{
public:
    /// A view on the player at the socket path (the default path when empty). Connecting starts with start().
    explicit WatchRemoteView(std::filesystem::path socketPath = {});
    ~WatchRemoteView() override;

    void start();
    /// Deactivates the pages (the player is told) and closes the connection.
    void stop();

    bool isConnected() const { return connection.isConnected(); }
    /// The pages, while connected; null otherwise.
    InterfaceController* playerPage() const { return player.get(); }
    EQInterfaceController* equalizerPage() const { return equalizer.get(); }
    watchkit::WKParentApplicationConnection& parentConnection() { return connection; }
    /// The line under "Not connected" that says why, while not connected.
    std::string notConnectedReason() const;

    int currentPage() const { return page; }
    void showPage(int index);

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    static constexpr int kWidth = 156;
    static constexpr int kHeight = 195;

private:
    void connectionChanged(bool connected);
    void makePages();
    void dropPages();
    void placeStrip(float offset);

    watchkit::WKParentApplicationConnection connection;
    std::unique_ptr<InterfaceController> player;
    std::unique_ptr<EQInterfaceController> equalizer;
    juce::Component strip;
    int page = 0;
    bool dragging = false;
};
