#!/usr/bin/env python3
"""Renders the application icon virelo.svg into the desktop's hicolor icon sizes:
hicolor/<N>x<N>/apps/virelo.png for N in 16, 22, 24, 32, 48, 64, 128, 256 and 512.

Needs rsvg-convert (Debian package librsvg2-bin). Run it again after changing the SVG; the PNGs are committed.
"""
import os
import subprocess

SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = os.path.join(here, "virelo.svg")
    for size in SIZES:
        folder = os.path.join(here, "hicolor", f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size), "-o",
                        os.path.join(folder, "virelo.png"), source], check=True)
        print(f"{size}x{size}")


if __name__ == "__main__":
    main()
