/*
 * Keeps a process-wide ordered map from numbers to borrowed entries, and formats an entry's values
 * as text for a callback.
 */
#include "app/shell/ProfilerRegistry.h"

#include <cstdio>
#include <map>

namespace
{

std::map<int32_t, ProfilerEntry*>& registry()
{
    // Built on first use, so entries can be registered even during static initialization.
    static std::map<int32_t, ProfilerEntry*> entries;
    return entries;
}

} // namespace

ProfilerEntry* ProfilerRegistry::find(int32_t identifier)
{
    return registry()[identifier];
}

void ProfilerRegistry::setEntry(int32_t identifier, ProfilerEntry* entry)
{
    registry()[identifier] = entry;
}

void ProfilerRegistry::removeEntry(int32_t identifier)
{
    registry().erase(identifier);
}

std::vector<int32_t> ProfilerRegistry::identifiers()
{
    // Identifiers that were merely looked up appear here too, with a null entry.
    std::vector<int32_t> list;
    for (const auto& [identifier, entry] : registry())
        list.push_back(identifier);
    return list;
}

bool ProfilerRegistry::dump(const ProfilerEntry* entry, const TextCallback& callback, float factor)
{
    if (entry == nullptr || !callback)
        return false;
    std::string text;
    char number[64];
    for (const float value : entry->values) {
        // A value of 0.0125 with factor 1000 is written as 12.500 and a tab.
        const float scaled = value * factor;
        std::snprintf(number, sizeof number, "%.3f\t", static_cast<double>(scaled));
        text += number;
    }
    text += "\n";
    callback(text);
    return true;
}
