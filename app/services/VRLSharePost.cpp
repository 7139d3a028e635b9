#include "app/services/VRLSharePost.h"

std::string VRLSharePost::fillFormat(const std::string& format, const std::vector<std::string>& arguments)
{
    std::string result;
    size_t next = 0;
    size_t start = 0;
    for (;;) {
        const size_t at = format.find("%@", start);
        if (at == std::string::npos)
            break;
        result.append(format, start, at - start);
        if (next < arguments.size())
            result += arguments[next++];
        start = at + 2;
    }
    result.append(format, start, std::string::npos);
    return result;
}

std::string VRLSharePost::postText(const std::string& title, const std::string& artist)
{
    const std::string by = artist.empty() ? std::string() : fillFormat(byArtistFormat, {artist});
    return fillFormat(postFormat, {title, by});
}

std::string VRLSharePost::percentEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0f];
        }
    }
    return encoded;
}

std::string VRLSharePost::shareAddress(VRLShareService service, const std::string& text,
                                       const VRLDeploymentSettings& settings)
{
    std::string address =
        service == VRLShareService::Twitter ? settings.twitterShareAddress : settings.facebookShareAddress;
    const std::string placeholder = VRLDeploymentSettings::shareTextPlaceholder;
    const size_t at = address.find(placeholder);
    if (at == std::string::npos)
        return std::string();
    return address.replace(at, placeholder.size(), percentEncode(text));
}
