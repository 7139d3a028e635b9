#pragma once
// The now-playing post and the address that shares it. The compose sheet shows the post text; "Post" opens the
// service's public web share address with the text URL-encoded, so nothing is sent by the program itself.
#include "app/services/VRLDeploymentSettings.h"

#include <string>
#include <vector>

/// The services of the share picker, by its index.
enum class VRLShareService { Twitter = 0, Facebook = 1 };

class VRLSharePost
{
public:
    static constexpr const char* postFormat = "#NowPlaying %@%@ on #Virelo";
    static constexpr const char* byArtistFormat = " by %@";

    /// The post text: the title and, when the artist is not empty, " by " and the artist. The song's texts are
    /// data: a "%@" or "%n" in them appears as it stands.
    static std::string postText(const std::string& title, const std::string& artist);

    /// The address that shares the text with the service: the deployment's address template with the
    /// placeholder replaced by the percent-encoded text.
    static std::string shareAddress(VRLShareService service, const std::string& text,
                                    const VRLDeploymentSettings& settings);

    /// Percent-encodes UTF-8 text for a URL query value: every byte outside the unreserved characters of
    /// RFC 3986 (letters, digits, "-", ".", "_", "~") becomes "%" and two upper-case hex digits.
    static std::string percentEncode(const std::string& text);

    /// Fills each "%@" of a format, in order, with the next argument, copied as it stands (arguments are never
    /// scanned for placeholders); "%@" without an argument left becomes empty.
    static std::string fillFormat(const std::string& format, const std::vector<std::string>& arguments);
};
