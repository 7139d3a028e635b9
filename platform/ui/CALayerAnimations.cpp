/*
 * Keeps a layer's running animations in one list and turns that list into a presentation copy as
 * time passes. Adding or removing entries goes through updateClock, which holds a frame callback
 * only while the list is non-empty. Each frame drops the animations that have run out, rebuilds
 * the presentation copy from the model and the remaining entries, and then tells delegates.
 * Delegates hear of stops last, from a separate list, once the running list and clock are up to
 * date.
 */
#include "platform/ui/CALayerAnimations.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/CABasicAnimation.h"

#include <algorithm>

using platform::ui::AnimationClock;

namespace
{
// Shared by all layers, so it is set only while present fills in a copy.
bool updatingPresentation = false;
}

CALayerAnimations::CALayerAnimations(CALayer& l) : layer(l) {}

CALayerAnimations::~CALayerAnimations()
{
    // The clock's callback captures this, so it must be gone before the object is.
    if (callback != 0)
        AnimationClock::shared().removeFrameCallback(callback);
    Stopped stopped;
    for (auto& r : running)
        stopped.emplace_back(r.animation, false);
    running.clear();
    notify(stopped);
}

bool CALayerAnimations::isUpdatingPresentation()
{
    return updatingPresentation;
}

void CALayerAnimations::add(const CAAnimation& animation, const std::string& key)
{
    auto copy = animation.copy();
    const double now = AnimationClock::shared().now();
    Stopped stopped;
    if (!key.empty()) {
        auto it = std::find_if(running.begin(), running.end(), [&](const Running& r) { return r.key == key; });
        if (it != running.end()) {
            stopped.emplace_back(it->animation, false);
            running.erase(it);
        }
    }
    // A positive beginTime is used as the absolute start on the clock; otherwise the animation
    // starts now. At clock time 12, a beginTime of 15 gives an elapsed time of -3.
    running.push_back({key, copy, copy->beginTime() > 0 ? copy->beginTime() : now});
    updateClock();
    if (auto d = copy->delegate())
        d->animationDidStart(*copy);
    notify(stopped);
}

void CALayerAnimations::remove(const std::string& key)
{
    auto it = std::find_if(running.begin(), running.end(), [&](const Running& r) { return r.key == key; });
    if (it == running.end())
        return;
    // The shared pointer taken here keeps the animation alive past the erase, until its delegate
    // is told.
    Stopped stopped{{it->animation, false}};
    running.erase(it);
    updateClock();
    present(AnimationClock::shared().now());
    notify(stopped);
}

void CALayerAnimations::removeAll()
{
    if (running.empty())
        return;
    Stopped stopped;
    for (auto& r : running)
        stopped.emplace_back(r.animation, false);
    running.clear();
    updateClock();
    // With nothing running, the time is unused and present just drops the presentation copy.
    present(0);
    notify(stopped);
}

std::shared_ptr<CAAnimation> CALayerAnimations::animationForKey(const std::string& key) const
{
    for (const auto& r : running)
        if (r.key == key && !key.empty())
            return r.animation;
    return nullptr;
}

std::vector<std::string> CALayerAnimations::keys() const
{
    std::vector<std::string> k;
    for (const auto& r : running)
        if (!r.key.empty())
            k.push_back(r.key);
    return k;
}

void CALayerAnimations::removeAllInTree(CALayer& root)
{
    // Delegates told of the stops may release this layer or change its sublayers, hence the held
    // reference and the loop over a copied list.
    const auto keep = root.weak_from_this().lock();
    root.removeAllAnimations();
    for (auto& sublayer : std::vector<std::shared_ptr<CALayer>>(root.sublayers()))
        removeAllInTree(*sublayer);
}

void CALayerAnimations::frame(double now)
{
    // Completions may release the last owner of the layer: keep it until this frame is done with it.
    const auto keep = layer.weak_from_this().lock();
    Stopped stopped;
    for (auto it = running.begin(); it != running.end();) {
        // Reaching the duration exactly counts as finished: begin 12 and duration 0.25 end at
        // 12.25.
        if (now - it->begin >= it->animation->duration()) {
            stopped.emplace_back(it->animation, true);
            it = running.erase(it);
        } else
            ++it;
    }
    updateClock();
    present(now);
    notify(stopped);
}

void CALayerAnimations::present(double now)
{
    if (running.empty()) {
        if (layer.presentationLayer())
            layer.setPresentationLayer(nullptr);
        return;
    }
    auto copy = layer.newLayerOfSameClass();
    updatingPresentation = true;
    copy->initWithLayer(layer);
    // Entries apply in the order added, so for a shared key path the later one wins.
    for (const auto& r : running) {
        const auto* basic = dynamic_cast<const CABasicAnimation*>(r.animation.get());
        if (basic == nullptr)
            continue;
        const double elapsed = now - r.begin;
        // Before its start an animation shows only with backwards fill, held at elapsed time 0.
        if (elapsed < 0 && basic->fillMode() != kCAFillModeBackwards)
            continue;
        const auto model = layer.valueForKey(basic->keyPath());
        // A missing end value is taken from the model, not from an earlier animation's result.
        const auto from = basic->fromValue() ? basic->fromValue() : model;
        const auto to = basic->toValue() ? basic->toValue() : model;
        if (!from || !to)
            continue;
        copy->setValueForKey(basic->keyPath(),
                             CABasicAnimation::interpolate(*from, *to, basic->progressAtTime(std::max(0.0, elapsed))));
    }
    updatingPresentation = false;
    layer.setPresentationLayer(copy);
}

void CALayerAnimations::updateClock()
{
    auto& clock = AnimationClock::shared();
    if (running.empty() && callback != 0) {
        clock.removeFrameCallback(callback);
        callback = 0;
    } else if (!running.empty() && callback == 0)
        callback = clock.addFrameCallback([this](double now) { frame(now); });
}

void CALayerAnimations::notify(const Stopped& stopped)
{
    for (const auto& [animation, finished] : stopped)
        if (auto d = animation->delegate())
            d->animationDidStop(*animation, finished);
}
