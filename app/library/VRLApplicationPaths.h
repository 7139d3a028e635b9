#pragma once
// The application's two storage folders (Documents, and the hidden data folder where the library cache lives)
// and creation of folders on demand.
#include <string>

class VRLApplicationPaths
{
public:
    /// The Documents folder (the user's hi-res library), created on demand; empty when there is none.
    static std::string documentsDirectory();
    /// The Application Support folder, created on demand; empty when there is none.
    static std::string hiddenDataDirectory();
    /// Creates a directory (with missing parents) when nothing exists at the path; does nothing when a file or
    /// folder is already there. Failures are ignored.
    static void ensureDirectory(const std::string& path);
};
