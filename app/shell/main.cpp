// virelo: the player's window. `virelo [FILE|FOLDER...]` starts the player and copies the given files and folders
// into its Documents library; when a player already runs for this user, the paths are handed to it instead and
// this program exits at once (also when there are no paths: one player per user).
#include "app/browser/VRLSongListViewController.h"
#include "app/shell/VRLAppDelegate.h"
#include "app/shell/VireloApplication.h"

#include "platform/ui/ApplicationHandOff.h"
#include "platform/ui/UIApplication.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

juce::JUCEApplicationBase* createApplication()
{
    return new VireloApplication();
}

} // namespace

int main(int argc, char** argv)
{
    // Marks this process as a JUCE application program: JUCE then sets up X for threads and guards against the X
    // errors of window-manager properties that a bare display lacks. The delegate creates the object itself.
    juce::JUCEApplicationBase::createInstance = &createApplication;
    // One player per user: a running one takes the paths (none at all when started plainly) and keeps its window.
    const std::vector<std::string> paths(argv + 1, argv + argc);
    const auto socket = platform::ui::ApplicationHandOff::defaultSocketPath();
    if (!socket.empty() && platform::ui::ApplicationHandOff::handToRunningInstance(socket, paths)) {
        std::fprintf(stderr, "virelo: the player already runs; %s\n",
                     paths.empty() ? "nothing to hand over" : "the files were handed to it");
        return 0;
    }
    // The song list in a navigation controller is the window's root screen.
    VRLAppDelegate::Options options;
    options.makeRoot = [] { return VRLSongListViewController::makeRootNavigationController(); };
    return UIApplicationMain(argc, argv, std::make_shared<VRLAppDelegate>(options));
}
