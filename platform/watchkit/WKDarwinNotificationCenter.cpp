/*
 * Keeps one flat list of observations in the order they were registered and matches posted names
 * against it by exact comparison. Each observation gets its own serial number, so a delivery can
 * note which ones to reach without holding pointers or indexes into a list that callbacks may
 * change. The application identifier is looked up in the bundle when the shared center is first
 * used, and each post is checked against it.
 */
#include "platform/watchkit/WKDarwinNotificationCenter.h"

#include "platform/foundation/Bundle.h"

#include <algorithm>

namespace watchkit
{

WKDarwinNotificationCenter& WKDarwinNotificationCenter::darwinNotifyCenter()
{
    static WKDarwinNotificationCenter center;
    return center;
}

WKDarwinNotificationCenter::WKDarwinNotificationCenter()
{
    applicationIdentifier = "org.virelo.player";
    if (auto value = platform::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleIdentifier")) {
        if (const std::string* text = value->stringIf(); text != nullptr && !text->empty())
            applicationIdentifier = *text;
    }
}

void WKDarwinNotificationCenter::addObserver(const void* observer, const std::string& name, Callback callback)
{
    // Registering the same observer and name again replaces the old callback and moves it to the
    // end of the call order, so a pair has one callback at most.
    removeObserver(observer, name);
    observations.push_back({observer, name, std::move(callback), nextSerial++});
}

void WKDarwinNotificationCenter::removeObserver(const void* observer, const std::string& name)
{
    std::erase_if(observations, [&](const Observation& o) { return o.observer == observer && o.name == name; });
}

void WKDarwinNotificationCenter::removeEveryObserver(const void* observer)
{
    std::erase_if(observations, [&](const Observation& o) { return o.observer == observer; });
}

std::vector<std::string> WKDarwinNotificationCenter::observedNames(const void* observer) const
{
    std::vector<std::string> names;
    for (const Observation& o : observations) {
        if (o.observer == observer)
            names.push_back(o.name);
    }
    return names;
}

void WKDarwinNotificationCenter::postNotification(const std::string& name)
{
    const std::string prefix = applicationIdentifier + ".";
    // The dot belongs to the prefix: with "org.virelo.player", "org.virelo.player.x" passes, while
    // "org.virelo.players.x" and the bare prefix are dropped.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return;
    // Callbacks may add or remove observations: collect first, then call each that is still registered.
    std::vector<unsigned long long> serials;
    for (const Observation& o : observations) {
        if (o.name == name)
            serials.push_back(o.serial);
    }
    for (unsigned long long serial : serials) {
        const auto found = std::find_if(observations.begin(), observations.end(),
                                        [&](const Observation& o) { return o.serial == serial; });
        // Removed by an earlier callback of this same post. One added meanwhile is not in serials
        // and waits for the next post.
        if (found == observations.end())
            continue;
        // The copy keeps the function alive if it removes its own observation or makes the vector
        // move its elements.
        const Callback callback = found->callback;
        callback(name);
    }
}

} // namespace watchkit
