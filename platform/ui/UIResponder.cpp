#include "platform/ui/UIResponder.h"

namespace
{
UIResponder* first = nullptr;
}

UIResponder::~UIResponder()
{
    if (first == this)
        first = nullptr;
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
