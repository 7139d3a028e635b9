#include "platform/mediaplayer/NowPlayingInfoCenter.h"

#include "platform/mediaplayer/NowPlayingMprisService.h"

#include <cstdlib>
#include <mutex>

namespace platform
{

namespace
{

struct DefaultCenter {
    std::mutex mutex;
    std::unique_ptr<NowPlayingInfoCenter> center;
    bool tried = false;
};

DefaultCenter& defaultSlot()
{
    static DefaultCenter slot;
    return slot;
}

} // namespace

NowPlayingInfoCenter* NowPlayingInfoCenter::defaultCenter()
{
    auto& slot = defaultSlot();
    std::lock_guard<std::mutex> guard(slot.mutex);
    if (!slot.tried) {
        slot.tried = true;
        slot.center = connect();
        // The bus thread must end before the static objects it reaches are destroyed at exit, whichever way the
        // program ends (main returns, exit() is called) and whether or not it shut the centre down itself. Those
        // objects exist by now (the service made sure), and an exit handler runs before the destructors of the
        // objects made before it was registered.
        static std::once_flag exitHandler;
        if (slot.center)
            std::call_once(exitHandler, [] { std::atexit([] { shutDownDefaultCenter(); }); });
    }
    return slot.center.get();
}

void NowPlayingInfoCenter::shutDownDefaultCenter()
{
    std::unique_ptr<NowPlayingInfoCenter> center;
    {
        auto& slot = defaultSlot();
        std::lock_guard<std::mutex> guard(slot.mutex);
        center = std::move(slot.center);
        slot.tried = true; // never connects again
    }
    center.reset(); // joins the bus thread outside the slot's lock
}

void NowPlayingInfoCenter::resetDefaultCenterForTesting()
{
    auto& slot = defaultSlot();
    std::lock_guard<std::mutex> guard(slot.mutex);
    slot.center.reset();
    slot.tried = false;
}

std::unique_ptr<NowPlayingInfoCenter> NowPlayingInfoCenter::connect(const std::string& busName)
{
    auto service = NowPlayingMprisService::start(busName);
    if (!service)
        return nullptr;
    return std::unique_ptr<NowPlayingInfoCenter>(new NowPlayingInfoCenter(std::move(service)));
}

NowPlayingInfoCenter::NowPlayingInfoCenter(std::unique_ptr<NowPlayingMprisService> mpris) : service(std::move(mpris)) {}

NowPlayingInfoCenter::~NowPlayingInfoCenter() = default;

void NowPlayingInfoCenter::setNowPlayingInfo(std::optional<NowPlayingInfo> value)
{
    {
        std::lock_guard<std::mutex> guard(mutex);
        info = value;
    }
    service->publish(std::move(value));
}

std::optional<NowPlayingInfo> NowPlayingInfoCenter::nowPlayingInfo() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return info;
}

void NowPlayingInfoCenter::waitUntilPublished()
{
    service->flush();
}

const std::string& NowPlayingInfoCenter::busName() const
{
    return service->busName();
}

void NowPlayingInfoCenter::setQuitHandler(std::function<void()> handler)
{
    service->setQuitHandler(std::move(handler));
}

void NowPlayingInfoCenter::setRaiseHandler(std::function<void()> handler)
{
    service->setRaiseHandler(std::move(handler));
}

void NowPlayingInfoCenter::setVolumeWritable(bool writable)
{
    service->setVolumeWritable(writable);
}

} // namespace platform
