#pragma once
// The application's bundle: resources under resources/ (images, localized strings, Info.json). Localized strings
// come from resources/strings/<language>.json (the default table) or <table>.<language>.json, for the language of
// LC_ALL, LC_MESSAGES or LANG, falling back to English and then to the given value or the key. The resource
// folder is $VIRELO_RESOURCES_DIR, else share/virelo next to the program's folder, else resources/ next to the
// program, else the source tree's resources/.
#include "platform/foundation/PropertyValue.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform
{

class Bundle
{
public:
    /// A bundle on a resource folder (tests and tools).
    explicit Bundle(std::filesystem::path resourceFolder);
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    static Bundle& mainBundle();

    const std::filesystem::path& resourcePath() const { return root; }

    /// The text for a key in a table ("" or "Localizable" for the default one). When no table has the key: the
    /// value when it is not empty, else the key itself.
    std::string localizedString(const std::string& key, const std::string& value = {},
                                const std::string& table = {}) const;

    /// <resources>/<subdirectory>/<name>.<type> when that file exists, else empty. Names that would lead out
    /// of the resource folder ("..", absolute paths) give empty.
    std::filesystem::path pathForResource(const std::string& name, const std::string& type,
                                          const std::string& subdirectory = {}) const;

    /// A value of resources/Info.json ("CFBundleShortVersionString", "CFBundleVersion", ...).
    std::optional<PropertyValue> objectForInfoDictionaryKey(const std::string& key) const;

    /// The language whose strings are used first ("en", "ja", ...).
    std::string preferredLocalization() const;

private:
    const PropertyValue::Dictionary& tableFor(const std::string& file) const;

    const std::filesystem::path root;
    mutable std::mutex mutex;
    mutable std::map<std::string, PropertyValue::Dictionary> tables; // by file name, read once
    mutable std::optional<PropertyValue::Dictionary> info;
};

} // namespace platform
