#pragma once
// Pieces of the shell scripts that use the real program's window on a virtual display as a person would: places of
// the window's content (375 x 667 points, its top-left corner at CX, CY) as shell arithmetic, waits for what the
// screen shows, the program's start and the taps that play the first song of the hi-res library. The places come
// from the screens' own layouts.
#include "app/browser/VRLHiResSongsViewController.h"
#include "app/browser/VRLLibraryListViewController.h"
#include "app/browser/VRLSongListViewController.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongLibraryHelper.h"
#include "platform/ui/CGGeometry.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITabBar.h"

#include "tests/support/WindowWait.h"

#include <filesystem>
#include <string>

namespace windowscript
{

constexpr double kWindowWidth = 375, kWindowHeight = 667;

inline std::string shellNumber(double v)
{
    return std::to_string(static_cast<int>(v));
}

/// A point of the window's content as shell arithmetic on CX and CY (the content's top-left corner).
inline std::string contentPoint(double x, double y)
{
    return "$((CX+" + shellNumber(x) + ")) $((CY+" + shellNumber(y) + "))";
}

inline std::string contentPoint(CGPoint p)
{
    return contentPoint(p.x, p.y);
}

/// A region of the content as ImageMagick's geometry WxH+X+Y.
inline std::string contentRegion(CGRect r)
{
    return shellNumber(r.size.width) + "x" + shellNumber(r.size.height) + "+$((CX+" + shellNumber(r.origin.x) +
           "))+$((CY+" + shellNumber(r.origin.y) + "))";
}

inline CGPoint middleOf(CGRect r)
{
    return {CGRectGetMidX(r), CGRectGetMidY(r)};
}

/// Shell lines that wait (polling every 0.2 s, at most `tries` times) until the condition holds; else they report
/// `tag`, end the program and exit with `code`.
inline std::string waitInScript(const std::string& condition, const std::string& tag, int code, int tries = 150)
{
    return "i=0\nuntil " + condition + "; do\n  i=$((i+1)); [ $i -gt " + std::to_string(tries) + " ] && { echo '" +
           tag + " 1' >> $R; kill $P; exit " + std::to_string(code) + "; }; sleep 0.2\ndone\n";
}

/// Shell lines (the report in R, the program in P) that wait until the hi-res library's catalogue names `count`
/// different files matching `pattern` (grep -o): the library saves it after it lists them, so the songs page then
/// lists them all. Exits with 13 otherwise.
inline std::string waitForSongsInCatalogue(const std::string& pattern, int count)
{
    const std::string catalogue = SongLibraryHelper::pathForEntity(HighResolutionSongLibrary::entityName);
    return waitInScript("[ $(grep -o '" + pattern + "' '" + catalogue + "' 2>/dev/null | sort -u | wc -l) -eq " +
                            std::to_string(count) + " ]",
                        "NOSONGS", 13);
}

/// Shell functions that look at the screen. sig REGION: a signature of what the region shows; blue REGION, white
/// REGION: how many of its pixels are the selection's light blue, or white; chan X Y N: channel N (1 red, 2 green,
/// 3 blue) of the pixel at X, Y (0 to 255).
inline const std::string kScreenFunctions =
    "sig() { import -window root -crop \"$1\" -depth 8 rgb:- 2>/dev/null | md5sum | cut -c1-32; }\n"
    "blue() { import -window root -crop \"$1\" -depth 8 txt:- 2>/dev/null | "
    "awk -F'[(),]' 'NR>1 && $5+0>150 && $5+0>$3+60 {n++} END {print n+0}'; }\n"
    "white() { import -window root -crop \"$1\" -depth 8 txt:- 2>/dev/null | "
    "awk -F'[(),]' 'NR>1 && $3+0>235 && $4+0>235 && $5+0>235 {n++} END {print n+0}'; }\n"
    "chan() { v=$(import -window root -crop 1x1+$1+$2 -depth 8 txt:- | tail -1 | "
    "sed -E 's/.*#([0-9A-F]{2})([0-9A-F]{2})([0-9A-F]{2}).*/\\1 \\2 \\3/' | cut -d' ' -f$3); "
    "printf '%d' 0x${v:-0}; }\n";

/// Shell lines that start the program (its errors appended to `err`) and wait (up to 30 s) for its window: P is the
/// program, W its window, X, Y, WIDTH, HEIGHT the window's place, B its border and CX, CY the content's top-left
/// corner (the content sits at the bottom of the window, under the title bar).
inline std::string launchLines(const std::filesystem::path& err)
{
    return "'" VIRELO_APP_PATH "' 2>> '" + err.string() +
           "' &\n"
           "P=$!\n" VIRELO_WAITWIN_FUNCTION "W=$(waitwin '^Virelo$' | head -1)\n"
           "[ -n \"$W\" ] || { kill $P; exit 3; }\n"
           "eval $(xdotool getwindowgeometry --shell $W)\n"
           "B=$(( (WIDTH-375)/2 )); CX=$((X+B)); CY=$((Y+HEIGHT-667-B))\n";
}

/// Where the root screen shows the hi-res library's songs (content coordinates, 375 x 667).
struct SongsListPlaces {
    CGPoint hiResButton, songsTab, firstRow;
    double firstRowTop = 0;
};

inline SongsListPlaces songsListPlaces()
{
    SongsListPlaces p;
    p.hiResButton = {kWindowWidth * 3 / 4, UINavigationBar::height + VRLSongListViewController::headerHeight / 2};
    p.songsTab = {kWindowWidth / 2, kWindowHeight - UITabBar::height / 2};
    p.firstRowTop = UINavigationBar::height + VRLSongListViewController::headerHeight +
                    VRLLibraryListViewController::kSectionHeaderHeight;
    p.firstRow = {kWindowWidth / 2, p.firstRowTop + VRLHiResSongsViewController::kRowHeight / 2};
    return p;
}

/// Shell lines (after launchLines and kScreenFunctions, the report in R) that tap the first song of the hi-res
/// library's songs page once the root screen is drawn; the player screen then opens and plays it.
inline std::string playFirstHiResSongLines(const SongsListPlaces& p)
{
    std::string s;
    // The root screen takes touches once drawn (the header strip's own grey; black before).
    s += waitInScript("{ v=$(chan " + contentPoint(2, UINavigationBar::height + 6) +
                          " 1); [ $v -ge 29 ] && [ $v -le 35 ]; }",
                      "NOSCREEN", 4);
    s += "xdotool mousemove " + contentPoint(p.hiResButton) + " click 1\n";
    s += "xdotool mousemove " + contentPoint(p.songsTab) + " click 1\n";
    // The song's row is there once its artwork square is drawn (lighter than the list).
    s += waitInScript("[ $(chan " + contentPoint(14, p.firstRowTop + 12) + " 3) -gt 70 ]", "NOROW", 5);
    s += "xdotool mousemove " + contentPoint(p.firstRow) + " click 1\n";
    return s;
}

} // namespace windowscript
