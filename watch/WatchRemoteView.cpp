/*
 * Turns connection reports into what the screen shows: a connect builds and activates both pages
 * on the strip, a disconnect deactivates and destroys them. The strip's visibility stands for
 * "pages exist", and painting and mouse handling branch on it. The page index picks the strip's
 * resting position; a drag shifts the strip from there until the release settles it on a page.
 */
#include "watch/WatchRemoteView.h"

#include "platform/ui/TextLayout.h"
#include "platform/ui/UIFont.h"
#include "platform/watchkit/WKInterfaceLabel.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace watchkit;

namespace
{

// A release must pass this distance: at exactly 30 the strip returns to the page it came from.
constexpr float kSwipeThreshold = 30.0f;

} // namespace

WatchRemoteView::WatchRemoteView(std::filesystem::path socketPath) : connection(std::move(socketPath))
{
    setSize(kWidth, kHeight);
    setOpaque(true);
    addChildComponent(strip);
    strip.setInterceptsMouseClicks(true, true);
    // Drags on the pages reach the view too, to switch pages.
    strip.addMouseListener(this, true);
    WKInterfaceController::setParentApplication(&connection);
    connection.onConnectionChanged = [this](bool connected) { connectionChanged(connected); };
}

WatchRemoteView::~WatchRemoteView()
{
    // Cleared first, so no report can call into a view being torn down. The pages go next, while
    // the connection still exists for their deactivation.
    connection.onConnectionChanged = nullptr;
    dropPages();
    // Another view may have registered its own connection since; that one is left in place.
    if (WKInterfaceController::parentApplication() == &connection)
        WKInterfaceController::setParentApplication(nullptr);
    strip.removeMouseListener(this);
}

void WatchRemoteView::start()
{
    connection.start();
}

void WatchRemoteView::stop()
{
    dropPages();
    // The "deactivate" request is on its way before the socket closes.
    connection.onConnectionChanged = nullptr;
    connection.stop();
    // Put back after the silent stop, so a later start() builds pages again.
    connection.onConnectionChanged = [this](bool connected) { connectionChanged(connected); };
    repaint();
}

std::string WatchRemoteView::notConnectedReason() const
{
    return connection.wasRefused() ? "The player has too many remotes" : "Waiting for the player to start";
}

void WatchRemoteView::connectionChanged(bool connected)
{
    if (connected)
        makePages();
    else
        dropPages();
    repaint();
}

void WatchRemoteView::makePages()
{
    // A repeated connect report thus replaces the pages instead of adding a second pair to the
    // strip.
    dropPages();
    player = std::make_unique<InterfaceController>();
    equalizer = std::make_unique<EQInterfaceController>();
    strip.addAndMakeVisible(player->interfaceGroup());
    strip.addAndMakeVisible(equalizer->interfaceGroup());
    player->interfaceGroup().setTopLeftPosition(0, 0);
    equalizer->interfaceGroup().setTopLeftPosition(kWidth, 0);
    player->awakeWithContext({});
    equalizer->awakeWithContext({});
    player->willActivate();
    equalizer->willActivate();
    strip.setVisible(true);
    // The page index outlives a disconnect, so this returns the strip to the page last shown.
    resized();
}

void WatchRemoteView::dropPages()
{
    if (equalizer != nullptr && equalizer->isActive())
        equalizer->didDeactivate();
    if (player != nullptr && player->isActive())
        player->didDeactivate();
    // The strip only refers to the pages' groups, so they are detached before the pages that own
    // them are destroyed.
    strip.removeAllChildren();
    strip.setVisible(false);
    equalizer.reset();
    player.reset();
}

void WatchRemoteView::showPage(int index)
{
    // Swiping past either end stays put: page 1 plus 1 clamps back to 1.
    page = std::clamp(index, 0, 1);
    placeStrip(0.0f);
    repaint();
}

void WatchRemoteView::placeStrip(float offset)
{
    // On page 1 a drag of 40 gives -156 + 40 = -116, showing part of both pages. On page 0 it
    // gives 40, which clamps to 0, so no empty edge is pulled in.
    const float x = -static_cast<float>(page * kWidth) + offset;
    strip.setBounds(static_cast<int>(std::lround(std::clamp(x, -static_cast<float>(kWidth), 0.0f))), 0, 2 * kWidth,
                    kHeight);
}

void WatchRemoteView::resized()
{
    placeStrip(0.0f);
}

void WatchRemoteView::paint(juce::Graphics& g)
{
    g.fillAll(WKTheme::background);
    if (strip.isVisible())
        return;
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    // A broken link drawn as two rings apart, above the words.
    const juce::Point<float> centre(area.getCentreX(), 70.0f);
    g.setColour(WKTheme::secondaryText);
    g.drawEllipse(juce::Rectangle<float>(22.0f, 14.0f).withCentre(centre.translated(-11.0f, 0.0f)), 2.5f);
    g.drawEllipse(juce::Rectangle<float>(22.0f, 14.0f).withCentre(centre.translated(11.0f, 0.0f)), 2.5f);
    // The rings meet at the centre, so a bar in the background colour cuts the gap between them.
    g.setColour(WKTheme::background);
    g.fillRect(juce::Rectangle<float>(4.0f, 24.0f).withCentre(centre));
    WKInterfaceLabel::drawText(g, "Not connected", WKTheme::primaryText, 17.0f, true,
                               area.withY(100.0f).withHeight(22.0f), juce::Justification::centred);
    // At most two lines of 18 points, broken at words.
    const juce::Rectangle<float> below = area.withY(124.0f).withHeight(36.0f).reduced(12.0f, 0.0f);
    // Without a font to measure with, the reason stays one unwrapped line.
    std::vector<juce::String> lines{juce::String(notConnectedReason())};
    if (const std::shared_ptr<UIFont> font = UIFont::systemFontOfSize(13.0f))
        lines = platform::ui::TextLayout::wrap(lines.front(), *font, below.getWidth(), 2);
    for (size_t i = 0; i < lines.size(); ++i)
        WKInterfaceLabel::drawText(g, lines[i].toStdString(), WKTheme::secondaryText, 13.0f, false,
                                   below.withY(below.getY() + 18.0f * static_cast<float>(i)).withHeight(18.0f),
                                   juce::Justification::centred);
}

void WatchRemoteView::paintOverChildren(juce::Graphics& g)
{
    if (!strip.isVisible())
        return;
    // Page dots at the bottom.
    for (int i = 0; i < 2; ++i) {
        g.setColour(i == page ? WKTheme::primaryText : WKTheme::secondaryText.withAlpha(0.5f));
        g.fillEllipse(
            juce::Rectangle<float>(5.0f, 5.0f).withCentre({kWidth / 2.0f - 5.0f + 10.0f * i, kHeight - 6.0f}));
    }
}

void WatchRemoteView::mouseDown(const juce::MouseEvent&)
{
    // A disconnect during a drag makes mouseUp return before it clears this flag, so each press
    // starts afresh.
    dragging = false;
}

void WatchRemoteView::mouseDrag(const juce::MouseEvent& e)
{
    // Drags along the slider move the volume, not the page.
    if (!strip.isVisible() || dynamic_cast<WKInterfaceSlider*>(e.originalComponent) != nullptr)
        return;
    const juce::MouseEvent local = e.getEventRelativeTo(this);
    const float dx = static_cast<float>(local.getDistanceFromDragStartX());
    const float dy = static_cast<float>(local.getDistanceFromDragStartY());
    // A drag must be more than 8 across and more sideways than vertical to begin: 9 by 4 does, 9
    // by 12 does not. Once begun, it follows dx whatever the vertical movement.
    if (!dragging && std::abs(dx) > 8.0f && std::abs(dx) > std::abs(dy))
        dragging = true;
    if (dragging)
        placeStrip(dx);
}

void WatchRemoteView::mouseUp(const juce::MouseEvent& e)
{
    if (!strip.isVisible())
        return;
    const juce::MouseEvent local = e.getEventRelativeTo(this);
    if (dragging) {
        // From page 0, a release at -45 shows page 1, while one at -20 slides back to page 0.
        const float dx = static_cast<float>(local.getDistanceFromDragStartX());
        if (dx < -kSwipeThreshold)
            showPage(page + 1);
        else if (dx > kSwipeThreshold)
            showPage(page - 1);
        else
            showPage(page);
        dragging = false;
    } else if (local.y >= kHeight - 12) {
        // The strip of page dots at the bottom, under no control of either page.
        showPage(local.x < kWidth / 2 ? 0 : 1);
    }
}
