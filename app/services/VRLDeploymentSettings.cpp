#include "app/services/VRLDeploymentSettings.h"

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/PropertyValue.h"
#include "platform/ui/URLOpener.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace
{

constexpr std::uintmax_t maxFileSize = 64 * 1024;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isCapital(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isLetter(char c)
{
    return isCapital(c) || (c >= 'a' && c <= 'z');
}

} // namespace

bool VRLDeploymentSettings::isBackendKey(const std::string& text)
{
    return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) { return isLetter(c) || isDigit(c); });
}

bool VRLDeploymentSettings::isAnalyticsKey(const std::string& text)
{
    return text.size() == 20 &&
           std::all_of(text.begin(), text.end(), [](char c) { return isCapital(c) || isDigit(c); });
}

bool VRLDeploymentSettings::isShareAddressTemplate(const std::string& text)
{
    if (text.size() > 2048 || !(text.rfind("https://", 0) == 0 || text.rfind("http://", 0) == 0))
        return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; }))
        return false;
    const size_t first = text.find(shareTextPlaceholder);
    return first != std::string::npos && text.find(shareTextPlaceholder, first + 1) == std::string::npos;
}

bool VRLDeploymentSettings::isStoreItemIdentifier(const std::string& text)
{
    return !text.empty() && text.size() <= 20 && std::all_of(text.begin(), text.end(), isDigit);
}

std::string VRLDeploymentSettings::reviewPageURL() const
{
    const std::string placeholder = storeItemPlaceholder;
    std::string url = reviewPageAddress;
    if (url.find(placeholder) != std::string::npos && storeItemIdentifier.empty())
        return {};
    for (size_t at = url.find(placeholder); at != std::string::npos;
         at = url.find(placeholder, at + storeItemIdentifier.size()))
        url.replace(at, placeholder.size(), storeItemIdentifier);
    return url;
}

std::filesystem::path VRLDeploymentSettings::defaultPath()
{
    return platform::AppFolders::config(false) / "deployment.json";
}

VRLDeploymentSettings VRLDeploymentSettings::loadDefault()
{
    return load(defaultPath());
}

VRLDeploymentSettings VRLDeploymentSettings::load(const std::filesystem::path& file)
{
    VRLDeploymentSettings settings;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return settings;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > maxFileSize)
        return settings;
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<size_t>(in.gcount()));
    const auto parsed = platform::PropertyValue::fromJson(text);
    if (!parsed || parsed->dictionaryIf() == nullptr)
        return settings;
    const auto textOf = [&](const char* key) -> std::string {
        const platform::PropertyValue* value = parsed->find(key);
        return value != nullptr && value->stringIf() != nullptr ? *value->stringIf() : std::string();
    };
    if (const std::string id = textOf("backendApplicationId"); isBackendKey(id))
        settings.backendApplicationId = id;
    if (const std::string key = textOf("backendClientKey"); isBackendKey(key))
        settings.backendClientKey = key;
    if (const std::string key = textOf("analyticsApiKey"); isAnalyticsKey(key))
        settings.analyticsApiKey = key;
    if (const std::string address = textOf("twitterShareAddress"); isShareAddressTemplate(address))
        settings.twitterShareAddress = address;
    if (const std::string address = textOf("facebookShareAddress"); isShareAddressTemplate(address))
        settings.facebookShareAddress = address;
    if (const std::string address = textOf("reviewAddress");
        address.size() <= 2048 && platform::ui::URLOpener::canOpenURL(address))
        settings.reviewAddress = address;
    if (const std::string address = textOf("helpAddress");
        address.size() <= 2048 && platform::ui::URLOpener::canOpenURL(address))
        settings.helpAddress = address;
    if (const std::string address = textOf("reviewPageAddress");
        address.size() <= 2048 && platform::ui::URLOpener::canOpenURL(address))
        settings.reviewPageAddress = address;
    if (const std::string id = textOf("storeItemIdentifier"); isStoreItemIdentifier(id))
        settings.storeItemIdentifier = id;
    return settings;
}
