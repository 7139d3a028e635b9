#pragma once
// The animations running on one layer: copies of the animations added to it, each under its key, stepped on the
// animation clock. On every frame the layer gets a fresh presentation copy carrying the in-flight values (custom
// properties included, so a layer that redraws for such a key is drawn anew with each value); when the last
// animation ends, the presentation copy goes and the model is drawn again. Every animation that stops tells its
// delegate exactly once: finished when it ran to its end, not finished when it was removed or replaced.
#include "platform/ui/CAAnimation.h"

#include <memory>
#include <string>
#include <vector>

class CALayerAnimations
{
public:
    explicit CALayerAnimations(CALayer& layer);
    /// Animations still running stop as not finished.
    ~CALayerAnimations();
    CALayerAnimations(const CALayerAnimations&) = delete;
    CALayerAnimations& operator=(const CALayerAnimations&) = delete;

    /// Runs a copy of the animation; one running under the same (non-empty) key stops, not finished.
    void add(const CAAnimation& animation, const std::string& key);
    void remove(const std::string& key);
    void removeAll();
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    std::vector<std::string> keys() const;
    bool empty() const { return running.empty(); }

    /// Removes every animation of the layer and of its sublayers, depth first.
    static void removeAllInTree(CALayer& root);

    /// True while the presentation copy is being filled in (its property changes start no animations).
    static bool isUpdatingPresentation();

private:
    struct Running {
        std::string key;
        std::shared_ptr<CAAnimation> animation;
        double begin;
    };
    using Stopped = std::vector<std::pair<std::shared_ptr<CAAnimation>, bool>>;

    void frame(double now);
    void present(double now);
    void updateClock();
    static void notify(const Stopped& stopped);

    CALayer& layer;
    std::vector<Running> running;
    int callback = 0;
};
