#pragma once
// Settings of a deployment that never belong in the source: the backend client's application identifier and
// client key, and the usage-analytics API key; and the public web share addresses that the compose sheet opens.
// They come from a JSON file beside the user defaults, $XDG_CONFIG_HOME/virelo/deployment.json:
//   {"backendApplicationId": "<40 letters and digits>", "backendClientKey": "<40 letters and digits>",
//    "analyticsApiKey": "<20 capitals and digits>",
//    "twitterShareAddress": "https://...{text}...", "facebookShareAddress": "https://...{text}...",
//    "reviewAddress": "https://...", "helpAddress": "https://...",
//    "reviewPageAddress": "https://...APP_ID...", "storeItemIdentifier": "<digits>"}
// A key or identifier that is missing or not of its form reads as empty; a share address that is missing or not
// of its form (an http or https address holding the placeholder "{text}" once) reads as the service's public
// default. The values are never logged.
#include <filesystem>
#include <string>

struct VRLDeploymentSettings {
    std::string backendApplicationId;
    std::string backendClientKey;
    std::string analyticsApiKey;
    std::string twitterShareAddress = defaultTwitterShareAddress;
    std::string facebookShareAddress = defaultFacebookShareAddress;
    /// The page where users review the product, which the rating prompt opens; empty (never prompt) when
    /// missing or not a well-formed http or https address.
    std::string reviewAddress;
    /// The help-centre page the audio settings open; empty (nothing opens) when missing or not a well-formed http
    /// or https address.
    std::string helpAddress;
    /// The store's review page of the application for the audio settings, with the placeholder "APP_ID" where
    /// the store item identifier goes; empty when missing, not an http or https address, or longer than 2048.
    std::string reviewPageAddress;
    /// The application's item identifier in the store: 1 to 20 digits, else empty.
    std::string storeItemIdentifier;

    /// Where a share address takes the URL-encoded post text.
    static constexpr const char* shareTextPlaceholder = "{text}";
    /// Where the review page address takes the store item identifier.
    static constexpr const char* storeItemPlaceholder = "APP_ID";
    static constexpr const char* defaultTwitterShareAddress = "https://twitter.com/intent/tweet?text={text}";
    static constexpr const char* defaultFacebookShareAddress =
        "https://www.facebook.com/sharer/sharer.php?quote={text}";

    /// Reads the deployment file (files over 64 KiB, unreadable files and other JSON give empty settings).
    static VRLDeploymentSettings load(const std::filesystem::path& file);
    /// Reads $XDG_CONFIG_HOME/virelo/deployment.json.
    static VRLDeploymentSettings loadDefault();
    static std::filesystem::path defaultPath();

    /// 40 ASCII letters and digits.
    static bool isBackendKey(const std::string& text);
    /// 20 ASCII capitals and digits.
    static bool isAnalyticsKey(const std::string& text);
    /// An http or https address of at most 2048 printable ASCII characters without blanks, holding the
    /// placeholder once.
    static bool isShareAddressTemplate(const std::string& text);
    /// 1 to 20 ASCII digits.
    static bool isStoreItemIdentifier(const std::string& text);
    /// The review page address with every "APP_ID" replaced by the store item identifier; empty when there is no
    /// address, or when it needs an identifier and none is set.
    std::string reviewPageURL() const;
};
