#include "platform/ui/DocumentTypes.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace platform::ui
{

namespace
{

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return s;
}

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::toupper(c); });
    return s;
}

struct Registry {
    std::mutex lock;
    std::map<std::string, std::vector<std::string>> types = {
        {DocumentTypes::waveAudio, {"wav", "wave"}}, {"public.aiff-audio", {"aiff", "aif"}},
        {"public.aifc-audio", {"aifc", "aif"}},      {"public.mp3", {"mp3"}},
        {"public.mpeg-4-audio", {"m4a", "mp4"}},     {"public.flac-audio", {"flac"}},
    };
};

Registry& documentRegistry()
{
    static Registry r;
    return r;
}

} // namespace

void DocumentTypes::declareType(const std::string& identifier, std::vector<std::string> extensions)
{
    if (identifier.empty())
        return;
    for (auto& e : extensions) {
        e = lower(e);
        if (!e.empty() && e.front() == '.')
            e.erase(e.begin());
    }
    std::erase_if(extensions, [](const std::string& e) { return e.empty(); });
    auto& r = documentRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.types[identifier] = std::move(extensions);
}

std::vector<std::string> DocumentTypes::extensionsForType(const std::string& identifier)
{
    auto& r = documentRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.types.find(identifier);
    return it == r.types.end() ? std::vector<std::string>{} : it->second;
}

bool DocumentTypes::coversAnyFile(const std::string& identifier)
{
    return identifier == data || identifier == "public.item" || identifier == "public.content";
}

std::optional<std::vector<std::string>> DocumentTypes::extensionsForTypes(const std::vector<std::string>& identifiers)
{
    std::vector<std::string> all;
    for (const auto& id : identifiers) {
        if (coversAnyFile(id))
            return std::nullopt;
        for (auto& e : extensionsForType(id))
            if (std::find(all.begin(), all.end(), e) == all.end())
                all.push_back(std::move(e));
    }
    return all;
}

std::string DocumentTypes::wildcardPattern(const std::optional<std::vector<std::string>>& extensions)
{
    if (!extensions)
        return "*";
    std::string pattern;
    for (const auto& e : *extensions) {
        // The chooser matches names by case on Linux: both spellings, so TRACK.DSF is offered as track.dsf is.
        for (const auto& spelling : {lower(e), upper(e)}) {
            if (!pattern.empty())
                pattern += ';';
            pattern += "*." + spelling;
        }
    }
    return pattern;
}

} // namespace platform::ui
