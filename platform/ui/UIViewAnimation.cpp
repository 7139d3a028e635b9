// View animations: blocks whose property changes become animations of the views' layers, one completion per
// block, and the switch that makes them instant.
#include "platform/ui/AnimationClock.h"
#include "platform/ui/CABasicAnimation.h"
#include "platform/ui/CASpringAnimation.h"
#include "platform/ui/UIView.h"

#include <algorithm>
#include <array>
#include <vector>

using platform::ui::AnimationClock;

namespace
{

// The animations one block started: its completion runs when the last of them has stopped.
class ViewAnimationGroup : public CAAnimationDelegate
{
public:
    ViewAnimationGroup(std::function<void(bool)> done, bool interactive)
        : allowsInteraction(interactive), completion(std::move(done))
    {
    }

    void started() { ++pending; }
    void animationDidStop(CAAnimation&, bool finished) override
    {
        allFinished = allFinished && finished;
        --pending;
        completeIfDone();
    }
    void commit()
    {
        committed = true;
        completeIfDone();
    }
    bool isCommitted() const { return committed; }
    bool hasPending() const { return pending > 0; }
    /// Runs the completion (once) and forgets it.
    void complete()
    {
        auto done = std::move(completion);
        completion = nullptr;
        if (done)
            done(allFinished);
    }

    const bool allowsInteraction;

private:
    void completeIfDone()
    {
        if (committed && pending == 0)
            complete();
    }

    std::function<void(bool)> completion;
    int pending = 0;
    bool committed = false;
    bool allFinished = true;
};

struct BlockContext {
    double duration;
    double delay;
    unsigned options;
    bool spring;
    double damping;
    double velocity;
    std::shared_ptr<ViewAnimationGroup> group;
};

std::vector<BlockContext>& blocks()
{
    static std::vector<BlockContext> open;
    return open;
}

bool& enabledFlag()
{
    static bool enabled = true;
    return enabled;
}

const std::array<const char*, 5> kAnimatableKeys{"bounds", "position", "transform", "opacity", "backgroundColor"};

std::shared_ptr<CAMediaTimingFunction> curveFor(unsigned options)
{
    switch ((options >> 16) & 3) {
    case 1:
        return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn);
    case 2:
        return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut);
    case 3:
        return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear);
    default:
        return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    }
}

void runBlock(BlockContext context, const std::function<void()>& animations, std::function<void(bool)> completion)
{
    if (!enabledFlag() || (context.duration <= 0 && context.delay <= 0)) {
        if (animations)
            animations();
        if (completion)
            completion(true);
        return;
    }
    context.duration = std::max(context.duration, 1e-6); // zero would mean the layers' default length
    auto group = std::make_shared<ViewAnimationGroup>(
        std::move(completion), (context.options & UIViewAnimationOptionAllowUserInteraction) != 0);
    context.group = group;
    blocks().push_back(context);
    if (animations)
        animations();
    blocks().pop_back();
    if (group->hasPending()) {
        group->commit();
        return;
    }
    // Nothing was animated: the completion runs on the next frame, never inside the call that asked for it.
    auto& clock = AnimationClock::shared();
    auto handle = std::make_shared<int>(0);
    *handle = clock.addFrameCallback([group, handle](double) {
        AnimationClock::shared().removeFrameCallback(*handle);
        group->commit();
    });
}

} // namespace

void UIView::animateWithDuration(double duration, double delay, unsigned options, std::function<void()> animations,
                                 std::function<void(bool)> completion)
{
    runBlock({duration, delay, options, false, 1, 0, nullptr}, animations, std::move(completion));
}

void UIView::animateWithDuration(double duration, std::function<void()> animations,
                                 std::function<void(bool)> completion)
{
    animateWithDuration(duration, 0, 0, std::move(animations), std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, double dampingRatio, double velocity, unsigned options,
                                 std::function<void()> animations, std::function<void(bool)> completion)
{
    runBlock({duration, delay, options, true, dampingRatio, velocity, nullptr}, animations, std::move(completion));
}

void UIView::setAnimationsEnabled(bool enabled)
{
    enabledFlag() = enabled;
}

bool UIView::areAnimationsEnabled()
{
    return enabledFlag();
}

void UIView::performWithoutAnimation(const std::function<void()>& actions)
{
    const bool was = enabledFlag();
    enabledFlag() = false;
    if (actions)
        actions();
    enabledFlag() = was;
}

std::optional<std::shared_ptr<CAAnimation>> UIView::actionForLayer(CALayer& layer, const std::string& key)
{
    // Outside animation blocks a view's layer changes at once.
    const std::shared_ptr<CAAnimation> none;
    if (blocks().empty() || !enabledFlag() || &layer != viewLayer.get())
        return none;
    if (std::find(kAnimatableKeys.begin(), kAnimatableKeys.end(), key) == kAnimatableKeys.end())
        return none;
    const BlockContext& context = blocks().back();
    // A second change of the same property in one block keeps the animation of the first (it ends on the model
    // value, whatever that is by then).
    if (auto running = layer.animationForKey(key); running && running->delegate() == context.group)
        return none;

    std::shared_ptr<CABasicAnimation> animation;
    if (context.spring) {
        auto spring = CASpringAnimation::animationWithKeyPath(key);
        spring->setDampingRatio(context.damping);
        spring->setInitialVelocity(context.velocity);
        animation = spring;
    } else {
        animation = CABasicAnimation::animationWithKeyPath(key);
        animation->setTimingFunction(curveFor(context.options));
    }
    animation->setDuration(context.duration);
    if (context.delay > 0) {
        animation->setBeginTime(AnimationClock::shared().now() + context.delay);
        animation->setFillMode(kCAFillModeBackwards);
    }
    // From what is on screen when asked to, else from the model value before the change.
    const auto shown = layer.presentationLayer();
    if ((context.options & UIViewAnimationOptionBeginFromCurrentState) != 0 && shown)
        animation->setFromValue(shown->valueForKey(key));
    else
        animation->setFromValue(layer.valueForKey(key));
    animation->setDelegate(context.group);
    context.group->started();
    return std::shared_ptr<CAAnimation>(animation);
}

bool UIView::isAnimatingWithoutInteraction() const
{
    for (const auto& key : viewLayer->animationKeys()) {
        const auto running = viewLayer->animationForKey(key);
        const auto group = running ? std::dynamic_pointer_cast<ViewAnimationGroup>(running->delegate()) : nullptr;
        if (group && !group->allowsInteraction)
            return true;
    }
    return false;
}
