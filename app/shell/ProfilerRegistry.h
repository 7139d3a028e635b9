#pragma once
// A development aid: timing entries that code under measurement registers by number, and the text line that shows
// an entry's values. The registry is process-wide and belongs to the main thread (it has no lock).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// One set of measured values (seconds, as the measuring code records them).
struct ProfilerEntry {
    std::vector<float> values;
};

class ProfilerRegistry
{
public:
    ProfilerRegistry() = delete;

    using TextCallback = std::function<void(const std::string&)>;

    /// The entry registered under the identifier, or null. Looking up an identifier that is absent adds it with no
    /// entry (so the lookup itself is null).
    static ProfilerEntry* find(int32_t identifier);
    /// Registers an entry (not owned; the caller keeps it alive until it removes it) under the identifier.
    static void setEntry(int32_t identifier, ProfilerEntry* entry);
    /// Forgets the identifier and its entry.
    static void removeEntry(int32_t identifier);
    /// The identifiers in the registry, in increasing order.
    static std::vector<int32_t> identifiers();

    /// Builds one line of the entry's values, each multiplied by the factor (in single precision) and written
    /// with three decimals and a tab, ending in a line feed, and passes it to the callback. A null entry or an
    /// empty callback does nothing and returns false.
    static bool dump(const ProfilerEntry* entry, const TextCallback& callback, float factor);
};
