#!/usr/bin/env python3
"""Writes one PNG showing every image of this folder with its name, so a person can see them side by side.

    contact_sheet.py [OUTPUT.png] [--scale N] [--rendered DIR]

SVG images are rendered with rsvg-convert (Debian package librsvg2-bin) at the given scale (2 by default, as on
the player's screens), or taken from DIR when given: the renderings by JUCE itself that the resource test writes
at scale 2 when VIRELO_RENDER_DIR names a folder. PNG images are used as they are. ImageMagick's montage lays them out on the theme's dark
background, each in a cell of at most 200 x 200 pixels (larger images are shrunk, smaller ones keep their size),
followed by the application icon at 128 pixels.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BACKGROUND = "#1F2024"


def find_font():
    for candidate in ("/usr/share/fonts/opentype/inter/Inter-Regular.otf",
                      "/usr/share/fonts/truetype/inter/Inter-Regular.ttf"):
        if os.path.exists(candidate):
            return candidate
    try:
        found = subprocess.run(["fc-match", "-f", "%{file}", "sans"], capture_output=True, text=True, check=True)
        return found.stdout.strip() or None
    except (OSError, subprocess.CalledProcessError):
        return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default="contact_sheet.png")
    parser.add_argument("--scale", type=float, default=2.0)
    parser.add_argument("--rendered", help="folder of <Name>.png renderings to use for the SVG images")
    args = parser.parse_args()

    for tool in ("montage",) if args.rendered else ("rsvg-convert", "montage"):
        if not shutil.which(tool):
            sys.exit(f"contact_sheet: {tool} is missing (install librsvg2-bin and imagemagick)")

    names = sorted({os.path.splitext(f)[0] for f in os.listdir(HERE) if f.endswith((".svg", ".png"))})
    with tempfile.TemporaryDirectory() as work:
        tiles = []
        for name in names:
            svg = os.path.join(HERE, name + ".svg")
            tile = os.path.join(work, name + ".png")
            if os.path.exists(svg) and args.rendered:
                shutil.copyfile(os.path.join(args.rendered, name + ".png"), tile)
            elif os.path.exists(svg):
                subprocess.run(["rsvg-convert", "--zoom", str(args.scale), "-o", tile, svg], check=True)
            else:
                shutil.copyfile(os.path.join(HERE, name + ".png"), tile)
            tiles.append((name, tile))
        # The application icon closes the sheet, so it is seen beside the interface it stands for.
        icon = os.path.join(HERE, "..", "icons", "hicolor", "128x128", "apps", "virelo.png")
        if os.path.exists(icon):
            tiles.append(("virelo (application icon)", icon))

        command = ["montage", "-background", BACKGROUND, "-fill", "#D8DAE0", "-pointsize", "11"]
        font = find_font()
        if font:
            command += ["-font", font]
        for name, tile in tiles:
            command += ["-label", name, tile]
        command += ["-tile", "8x", "-geometry", "200x200>+10+10", args.output]
        subprocess.run(command, check=True)
    print(f"{args.output}: {len(tiles)} images")


if __name__ == "__main__":
    main()
