#include "platform/ui/CATransaction.h"

#include <optional>
#include <vector>

namespace
{
struct Settings {
    std::optional<bool> disable;
    std::optional<double> duration;
};

// The open transactions, outermost first. The bottom entry stands for the implicit transaction that is always
// open and is never removed.
std::vector<Settings>& stack()
{
    static std::vector<Settings> transactions(1);
    return transactions;
}
} // namespace

void CATransaction::begin()
{
    stack().emplace_back();
}

void CATransaction::commit()
{
    if (stack().size() > 1)
        stack().pop_back();
    else
        stack().front() = {};
}

bool CATransaction::disableActions()
{
    for (auto it = stack().rbegin(); it != stack().rend(); ++it)
        if (it->disable)
            return *it->disable;
    return false;
}

void CATransaction::setDisableActions(bool disable)
{
    stack().back().disable = disable;
}

double CATransaction::animationDuration()
{
    for (auto it = stack().rbegin(); it != stack().rend(); ++it)
        if (it->duration)
            return *it->duration;
    return 0.25;
}

void CATransaction::setAnimationDuration(double seconds)
{
    stack().back().duration = seconds;
}
