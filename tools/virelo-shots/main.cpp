// virelo-shots [--scale N] OUTDIR: renders every screen in English and Japanese at 320 x 480 and 375 x 667 points,
// scale 2 (or N), one PNG each (<name>-<language>-<width>x<height>.png), so that they can be looked at side by side.
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/ViewSnapshot.h"
#include "tools/virelo-shots/ShotRegistry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    double scale = 2;
    if (argc == 4 && std::string(argv[1]) == "--scale") {
        scale = std::atof(argv[2]);
        argv += 2;
        argc -= 2;
    }
    // An option where the folder goes (--help, a typo) prints the usage rather than becoming a folder.
    if (argc != 2 || !(scale >= 1 && scale <= 3) || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: virelo-shots [--scale 1|2|3] OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (!std::filesystem::is_directory(out)) {
        std::fprintf(stderr, "virelo-shots: cannot create %s\n", argv[1]);
        return 1;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    // Animations run on a clock the shots move by hand, so that a picture never catches one halfway.
    platform::ui::AnimationClock::shared().setManual(true);
    const CGSize sizes[] = {{320, 480}, {375, 667}};
    int failures = 0;
    const std::string languages[] = {"en", "ja"};
    for (const auto& shot : virelo::shots::allShots()) {
        for (const auto& language : languages) {
            // Localized strings follow the locale variables, read at each lookup.
            setenv("LC_ALL", language == "ja" ? "ja_JP.UTF-8" : "en_US.UTF-8", 1);
            for (const auto size : sizes) {
                UIScreen::mainScreen().setBounds(CGRectMake(0, 0, size.width, size.height));
                UIScreen::mainScreen().setScale(scale);
                auto view = shot.make(size);
                const auto file = out / (shot.name + "-" + language + "-" + std::to_string((int)size.width) + "x" +
                                         std::to_string((int)size.height) + ".png");
                if (view == nullptr || !platform::ui::ViewSnapshot::writePNG(*view, scale, file)) {
                    std::fprintf(stderr, "virelo-shots: %s failed\n", file.c_str());
                    ++failures;
                    continue;
                }
                std::printf("%s\n", file.c_str());
            }
        }
    }
    virelo::shots::releasePlayerShots();
    return failures == 0 ? 0 : 1;
}
