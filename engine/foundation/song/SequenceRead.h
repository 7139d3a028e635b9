#pragma once
// Rules shared by the inputs that play their children one after the other (the files of a track, the
// sections of a song): composed position, seeking and reading across children. The index of the current
// child is an atomic value: the reading thread moves it under the input's stream lock, other threads read it
// to compose the position.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sequenceread
{

using Index = std::atomic<uint64_t>;

/// What an input without children reports: CD audio's rate and depth.
constexpr uint32_t kEmptySampleRate = 44100;
constexpr uint32_t kEmptyBitsPerSample = 16;

/// Frames of the children before `current` plus the current child's position; 0 without children.
template <class Child> int64_t position(const std::vector<Child*>& children, const Index& current)
{
    const uint64_t at = current.load(std::memory_order_acquire);
    if (children.empty() || at >= children.size())
        return 0;
    int64_t frames = 0;
    for (uint64_t i = 0; i < at; ++i)
        frames += children[i]->getFrameCount();
    return frames + children[at]->getPosition();
}

/// Sum of the children's frame counts.
template <class Child> int64_t frameCount(const std::vector<Child*>& children)
{
    int64_t frames = 0;
    for (Child* child : children)
        frames += child->getFrameCount();
    return frames;
}

/// Finds the child holding `frame` (the last child takes whatever remains), makes it current and seeks it
/// there; the children after it go back to 0, those before it stay. A frame on a boundary leaves the earlier
/// child at its end. Returns false without children.
template <class Child> bool seek(const std::vector<Child*>& children, Index& current, int64_t frame)
{
    if (children.empty())
        return false;
    int64_t rest = frame;
    size_t i = 0;
    while (i + 1 < children.size() && children[i]->getFrameCount() < rest) {
        rest -= children[i]->getFrameCount();
        ++i;
    }
    // The children move before the index does, so that a position composed meanwhile stays within the seek.
    children[i]->seek(rest);
    for (size_t j = i + 1; j < children.size(); ++j)
        children[j]->seek(0);
    current.store(i, std::memory_order_release);
    return true;
}

/// Reads `count` frames through the children from the current one on; readOne(child, frames, done) reads
/// `frames` into the caller's planes after the `done` frames already delivered and returns what it delivered.
/// A short read ends the call while its child still has frames to give. A child that reached its end hands
/// over to the next child within the same call; so does one that delivers nothing twice in a row before its
/// nominal end (its data ended early, as in a truncated file), instead of stalling every later call at zero
/// frames. Returns the frames delivered.
template <class Child, class ReadOne>
int64_t readAcross(const std::vector<Child*>& children, Index& current, int64_t count, ReadOne readOne)
{
    uint64_t at = current.load(std::memory_order_acquire);
    if (children.empty() || count <= 0 || at >= children.size())
        return 0;
    int64_t total = 0;
    const auto readChild = [&](Child* child) {
        int64_t got = readOne(child, count - total, total);
        got = got < 0 ? 0 : (got > count - total ? count - total : got);
        total += got;
        return got;
    };
    for (;;) {
        Child* child = children[at];
        int64_t got = readChild(child);
        if (total >= count)
            return total;
        if (child->getRemainingFrames() > 0) {
            if (got > 0)
                return total;
            // Nothing delivered although frames remain: a reader may report the end of its data before
            // handing over what it still holds, so ask once more.
            got = readChild(child);
            if (total >= count || got > 0)
                return total;
        }
        if (at + 1 >= children.size())
            return total;
        current.store(++at, std::memory_order_release);
    }
}

} // namespace sequenceread
