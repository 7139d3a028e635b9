#include "platform/ui/UIResponder.h"

#include <utility>

namespace
{
UIResponder* first = nullptr;
// The responder awaiting the keyboard, and the key presses kept for it (never destroyed: a responder may go away
// after the program's statics have).
UIResponder* awaiting = nullptr;
std::vector<juce::KeyPress>& kept()
{
    static auto* keys = new std::vector<juce::KeyPress>();
    return *keys;
}
} // namespace

UIResponder::~UIResponder()
{
    if (first == this)
        first = nullptr;
    stopAwaitingKeyboard();
}

bool UIResponder::becomeFirstResponder()
{
    if (first == this)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (first != nullptr && !first->resignFirstResponder())
        return false;
    first = this;
    return true;
}

bool UIResponder::resignFirstResponder()
{
    if (first != this)
        return true;
    if (!canResignFirstResponder())
        return false;
    first = nullptr;
    return true;
}

bool UIResponder::isFirstResponder() const
{
    return first == this;
}

UIResponder* UIResponder::currentFirstResponder()
{
    return first;
}

void UIResponder::awaitKeyboard()
{
    if (awaiting != this)
        kept().clear();
    awaiting = this;
}

void UIResponder::stopAwaitingKeyboard()
{
    if (awaiting != this)
        return;
    awaiting = nullptr;
    kept().clear();
}

bool UIResponder::isAwaitingKeyboard() const
{
    return awaiting == this;
}

bool UIResponder::keepKeyPress(const juce::KeyPress& key)
{
    if (awaiting == nullptr || kept().size() >= maximumKeptKeyPresses)
        return false;
    kept().push_back(key);
    return true;
}

std::vector<juce::KeyPress> UIResponder::takeKeptKeyPresses()
{
    if (awaiting != this)
        return {};
    awaiting = nullptr;
    return std::exchange(kept(), {});
}
