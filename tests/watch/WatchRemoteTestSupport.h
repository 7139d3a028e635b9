#pragma once
// Helpers for tests of the watch remote's pages: a parent application that records each request and lets the
// test answer it, pictures made by JUCE's own PNG writer, and headless rendering of a page.
#include "platform/foundation/PropertyValue.h"
#include "platform/watchkit/WKInterfaceController.h"
#include "platform/watchkit/WKInterfaceDevice.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace watchremotetest
{

using Dictionary = platform::PropertyValue::Dictionary;
using platform::PropertyValue;

/// Records requests; the test answers them.
class RecordingParent : public watchkit::WKParentApplication
{
public:
    struct Sent {
        Dictionary request;
        ReplyHandler reply;
    };

    RecordingParent() { watchkit::WKInterfaceController::setParentApplication(this); }
    ~RecordingParent() override { watchkit::WKInterfaceController::setParentApplication(nullptr); }

    void sendRequest(const Dictionary& userInfo, ReplyHandler reply) override
    {
        sent.push_back({userInfo, std::move(reply)});
    }

    /// The "command" of each request, in order.
    std::vector<std::string> commands() const
    {
        std::vector<std::string> names;
        for (const Sent& s : sent) {
            const PropertyValue* command = s.request.count("command") ? &s.request.at("command") : nullptr;
            names.push_back(command != nullptr && command->stringIf() != nullptr ? *command->stringIf() : "?");
        }
        return names;
    }

    /// Answers the last request with a reply dictionary.
    void reply(const Dictionary& body)
    {
        ASSERT_FALSE(sent.empty());
        Sent last = std::move(sent.back());
        if (last.reply)
            last.reply(&body, "");
    }
    /// Answers the last request with a failure.
    void fail(const std::string& error = "disconnected")
    {
        ASSERT_FALSE(sent.empty());
        Sent last = std::move(sent.back());
        if (last.reply)
            last.reply(nullptr, error);
    }

    std::vector<Sent> sent;
};

/// A PNG of one colour, written by JUCE's PNG writer.
inline std::vector<uint8_t> pngOf(juce::Colour colour, int width = 80, int height = 100)
{
    juce::Image image(juce::Image::ARGB, width, height, false);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    const auto* bytes = static_cast<const uint8_t*>(out.getData());
    return std::vector<uint8_t>(bytes, bytes + out.getDataSize());
}

inline std::string base64Of(const std::vector<uint8_t>& bytes)
{
    return platform::encodeBase64(bytes);
}

/// The reply to "activate" of a player with a playable song.
inline Dictionary activateReply(const std::string& title, const std::string& artist, bool playing = true)
{
    return {{"playable", PropertyValue(true)},   {"volumeEnable", PropertyValue(true)},
            {"playing", PropertyValue(playing)}, {"songTitle", PropertyValue(title)},
            {"artist", PropertyValue(artist)},   {"masterVolume", PropertyValue(0.5)},
            {"artwork", PropertyValue(nullptr)}};
}

/// Renders a component headless at a scale.
inline juce::Image render(juce::Component& component, float scale = 2.0f)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, scale);
}

/// Writes an image as PNG into the tests' temporary folder (for a person to look at); returns its path.
inline std::string writeSnapshot(const juce::Image& image, const std::string& name)
{
    const char* root = std::getenv("VIRELO_TEST_TMP");
    juce::File folder(root != nullptr ? juce::String(root)
                                      : juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName());
    folder = folder.getChildFile("watch-snapshots");
    folder.createDirectory();
    juce::File file = folder.getChildFile(juce::String(name) + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
    return file.getFullPathName().toStdString();
}

/// Colour distance (largest channel difference).
inline int distance(juce::Colour a, juce::Colour b)
{
    return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                     std::abs(a.getBlue() - b.getBlue())});
}

} // namespace watchremotetest
