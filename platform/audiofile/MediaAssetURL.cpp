/*
 * Builds, recognises and parses asset URLs, and turns them into file paths through one
 * process-wide resolver function. resolveAssetURL runs parseAssetURL first, so the resolver sees
 * only an ID and extension that passed its checks. Until setAssetResolver has stored a function,
 * every resolution returns false.
 */
#include "platform/audiofile/MediaAssetURL.h"

#include <atomic>

namespace audiofile
{

namespace
{

constexpr const char* kScheme = "media-library:";
constexpr const char* kPrefix = "media-library://item/item.";
constexpr const char* kQuery = "?id=";
constexpr size_t kMaxExtension = 8;

std::atomic<AssetResolver> installedResolver{nullptr};

} // namespace

std::string makeAssetURL(uint64_t persistentID, const std::string& extension)
{
    return kPrefix + extension + kQuery + std::to_string(persistentID);
}

bool isAssetURL(const std::string& text)
{
    return text.starts_with(kScheme);
}

bool parseAssetURL(const std::string& url, uint64_t& persistentID, std::string& extension)
{
    const std::string prefix = kPrefix;
    if (!url.starts_with(prefix))
        return false;
    const size_t query = url.find(kQuery, prefix.size());
    if (query == std::string::npos)
        return false;
    const std::string ext = url.substr(prefix.size(), query - prefix.size());
    if (ext.empty() || ext.size() > kMaxExtension)
        return false;
    for (const char c : ext)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    const std::string digits = url.substr(query + std::char_traits<char>::length(kQuery));
    // UINT64_MAX has 20 digits, so a longer text cannot fit. Refusing a leading zero excludes ID 0
    // and padded spellings.
    if (digits.empty() || digits.size() > 20 || digits[0] == '0')
        return false;
    uint64_t id = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, since unsigned overflow wraps silently: after
        // 1844674407370955161 a final 5 gives exactly UINT64_MAX and passes, a final 6 is refused.
        if (id > (UINT64_MAX - d) / 10)
            return false;
        id = id * 10 + d;
    }
    persistentID = id;
    extension = ext;
    return true;
}

bool resolveAssetURL(const std::string& url, std::string& path)
{
    uint64_t id = 0;
    std::string extension;
    if (!parseAssetURL(url, id, extension))
        return false;
    // Loaded once, so the null test and the call use the same pointer.
    const AssetResolver resolver = installedResolver.load();
    return resolver != nullptr && resolver(id, extension, path);
}

void setAssetResolver(AssetResolver resolver)
{
    installedResolver.store(resolver);
}

} // namespace audiofile
