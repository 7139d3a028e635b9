#pragma once
// Finds the image names and localized-string keys that source code asks for by literal text, so a test can check
// that each one exists under resources/. The patterns (documented in resources/README.md):
//   images:  imageNamed("Name")                      (UIImage::imageNamed and any other imageNamed call)
//            pathForResource("Name", "svg" or "png"  (a direct look-up of an image file through the bundle)
//   strings: localizedString("Key" ...), localizedStringForKey("Key" ...), NSLocalizedString("Key" ...)
//            in the default table: a call whose third argument names another table (not "" or "Localizable")
//            is left out.
// Only string literals count; names built at run time are listed in resources/images/names.txt instead.
#include <filesystem>
#include <string>
#include <vector>

namespace testresources
{

struct ResourceReference {
    std::string name; // the literal's text, escapes resolved
    std::string file; // where it was found
    int line = 0;     // 1-based
};

struct ResourceReferences {
    std::vector<ResourceReference> images;
    std::vector<ResourceReference> strings;
};

/// The references in one source text.
ResourceReferences scanSource(const std::string& text, const std::string& fileName);

/// The references in every .h, .hpp, .cpp and .cc file under the given folders (missing folders are skipped).
ResourceReferences scanTree(const std::vector<std::filesystem::path>& folders);

} // namespace testresources
