/*
 * Holds what volume controls have in common: how one is made for a device, and how its listeners
 * are told of outside changes. A request for the current route becomes a request for a device
 * name, which goes to the installed factory first and to the ALSA control otherwise. A change
 * reported on any thread is posted to the main queue, where the listeners run one after another.
 */
#include "platform/mediaplayer/SystemVolumeControl.h"

#include "platform/mediaplayer/AlsaSystemVolumeControl.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/session/AudioSession.h"

#include <mutex>
#include <utility>
#include <vector>

struct SystemVolumeControl::Listeners {
    std::mutex mutex;
    int nextToken = 1;
    std::vector<std::pair<int, Listener>> entries;
};

namespace
{

std::mutex factoryMutex;

SystemVolumeControl::Factory& factorySlot()
{
    static SystemVolumeControl::Factory factory;
    return factory;
}

} // namespace

SystemVolumeControl::SystemVolumeControl() : listeners(std::make_shared<Listeners>()) {}

SystemVolumeControl::~SystemVolumeControl() = default;

std::unique_ptr<SystemVolumeControl> SystemVolumeControl::forOutputDevice(const std::string& outputDevice)
{
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(factoryMutex);
        // Copied so that the factory runs without the lock and may itself call setFactory or
        // forOutputDevice.
        factory = factorySlot();
    }
    if (factory) {
        // A factory that returns null for a device falls through to the ALSA control, which keeps
        // the result from ever being null.
        if (std::unique_ptr<SystemVolumeControl> made = factory(outputDevice))
            return made;
    }
    return std::make_unique<AlsaSystemVolumeControl>(outputDevice);
}

std::unique_ptr<SystemVolumeControl> SystemVolumeControl::forCurrentRoute()
{
    const session::AudioSessionRouteDescription route = session::AudioSession::sharedInstance().currentRoute();
    return forOutputDevice(route.outputs.empty() ? std::string() : route.outputs.front().UID);
}

void SystemVolumeControl::setFactory(Factory factory)
{
    std::lock_guard<std::mutex> lock(factoryMutex);
    factorySlot() = std::move(factory);
}

int SystemVolumeControl::addListener(Listener listener)
{
    std::lock_guard<std::mutex> lock(listeners->mutex);
    const int token = listeners->nextToken++;
    listeners->entries.emplace_back(token, std::move(listener));
    return token;
}

void SystemVolumeControl::removeListener(int token)
{
    std::lock_guard<std::mutex> lock(listeners->mutex);
    std::erase_if(listeners->entries, [token](const auto& entry) { return entry.first == token; });
}

void SystemVolumeControl::volumeChangedOutside(float level)
{
    // The posted task holds the listener set weakly: a control destroyed before the task runs tells nobody.
    std::weak_ptr<Listeners> weak = listeners;
    dispatch::mainQueue().async([weak, level] {
        // The strong pointer keeps the set and its mutex valid for the whole round, even if a
        // listener destroys the control.
        const std::shared_ptr<Listeners> set = weak.lock();
        if (set == nullptr)
            return;
        // Only the tokens present now are visited, so a listener added during the round is not
        // told of this level.
        std::vector<int> tokens;
        {
            std::lock_guard<std::mutex> lock(set->mutex);
            for (const auto& entry : set->entries)
                tokens.push_back(entry.first);
        }
        // Each listener is looked up again before it runs, so one removed by an earlier listener is skipped.
        for (int token : tokens) {
            // Called from a copy, outside the lock, so a listener may add or remove listeners,
            // itself included.
            Listener listener;
            {
                std::lock_guard<std::mutex> lock(set->mutex);
                for (const auto& entry : set->entries) {
                    if (entry.first == token)
                        listener = entry.second;
                }
            }
            if (listener)
                listener(level);
        }
    });
}
