#pragma once
// Settings of a deployment that never belong in the source: the backend client's application identifier and
// client key, and the usage-analytics API key. They come from a JSON file beside the user defaults,
// $XDG_CONFIG_HOME/virelo/deployment.json:
//   {"backendApplicationId": "<40 letters and digits>", "backendClientKey": "<40 letters and digits>",
//    "analyticsApiKey": "<20 capitals and digits>"}
// A value that is missing or not of its form reads as empty. The values are never logged.
#include <filesystem>
#include <string>

struct VRLDeploymentSettings {
    std::string backendApplicationId;
    std::string backendClientKey;
    std::string analyticsApiKey;

    /// Reads the deployment file (files over 64 KiB, unreadable files and other JSON give empty settings).
    static VRLDeploymentSettings load(const std::filesystem::path& file);
    /// Reads $XDG_CONFIG_HOME/virelo/deployment.json.
    static VRLDeploymentSettings loadDefault();
    static std::filesystem::path defaultPath();

    /// 40 ASCII letters and digits.
    static bool isBackendKey(const std::string& text);
    /// 20 ASCII capitals and digits.
    static bool isAnalyticsKey(const std::string& text);
};
