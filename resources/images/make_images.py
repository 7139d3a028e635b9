#!/usr/bin/env python3
"""Draws the interface images of the player as SVG files in this folder, one file per image name.

Every image is built here from a few plain shapes (paths, circles, rectangles, gradients) so that JUCE's SVG
parser draws it the same as any other renderer: no text, filters, masks or CSS. The width and height attributes
are the image's size in points and the viewBox uses the same units, so the loader can render each image sharply
at any scale.

Families share one design: the on/off button pairs draw one glyph in grey (off) and in the accent blue with a
soft glow (on); the tab images draw one glyph per page in grey and in the tab bar's tint. Run this script again
after changing a drawing; its output is committed beside it.
"""
import math
import os

# The dark theme of the browsers and player (screen background 31,32,36; bars 25,25,30 and 30,31,34).
BACKGROUND = "#1F2024"
ACCENT = "#78CFF7"        # highlighted controls (120, 207, 247)
ACCENT_TITLE = "#56D4FD"  # the player's title line (86, 212, 253)
TINT = "#72D1FD"          # the tab bar's tint (114, 209, 253)
ROW_BLUE = "#4EB8EC"      # list row titles (78, 184, 236)
GREY = "#A1A1A1"          # controls at rest (161)
GREY_LIGHT = "#CDD0D6"    # transport buttons at rest
GREY_TAB = "#808080"      # tab titles at rest (level 0.5)
GREY_NAV = "#989898"      # navigation bar titles (152)
GREY_INFO = "#B6B6B6"     # the player's format and device lines (182)


def fmt(v):
    text = f"{v:.3f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def svg(w, h, body, defs=""):
    head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{fmt(w)}" height="{fmt(h)}" '
            f'viewBox="0 0 {fmt(w)} {fmt(h)}">\n')
    if defs:
        head += f"<defs>\n{defs}</defs>\n"
    return head + body + "</svg>\n"


def linear(ident, x1, y1, x2, y2, stops):
    out = (f'<linearGradient id="{ident}" gradientUnits="userSpaceOnUse" x1="{fmt(x1)}" y1="{fmt(y1)}" '
           f'x2="{fmt(x2)}" y2="{fmt(y2)}">\n')
    for offset, colour, opacity in stops:
        out += f'  <stop offset="{fmt(offset)}" stop-color="{colour}" stop-opacity="{fmt(opacity)}"/>\n'
    return out + "</linearGradient>\n"


def radial(ident, cx, cy, r, stops):
    out = f'<radialGradient id="{ident}" gradientUnits="userSpaceOnUse" cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}">\n'
    for offset, colour, opacity in stops:
        out += f'  <stop offset="{fmt(offset)}" stop-color="{colour}" stop-opacity="{fmt(opacity)}"/>\n'
    return out + "</radialGradient>\n"


# Shapes. "grow" widens strokes (and outlines fills) so the same glyph can be drawn again as its own glow.
def stroke(colour, width, grow=0.0, opacity=None):
    extra = f' stroke-opacity="{fmt(opacity)}"' if opacity is not None else ""
    return (f'fill="none" stroke="{colour}" stroke-width="{fmt(width + grow)}" stroke-linecap="round" '
            f'stroke-linejoin="round"{extra}')


def filled(colour, grow=0.0):
    if grow:
        return f'fill="{colour}" stroke="{colour}" stroke-width="{fmt(grow)}" stroke-linejoin="round"'
    return f'fill="{colour}"'


def path(d, style):
    return f'<path d="{d}" {style}/>\n'


def circle(cx, cy, r, style):
    return f'<circle cx="{fmt(cx)}" cy="{fmt(cy)}" r="{fmt(r)}" {style}/>\n'


def ellipse(cx, cy, rx, ry, style, rotate=0):
    t = f' transform="rotate({fmt(rotate)} {fmt(cx)} {fmt(cy)})"' if rotate else ""
    return f'<ellipse cx="{fmt(cx)}" cy="{fmt(cy)}" rx="{fmt(rx)}" ry="{fmt(ry)}"{t} {style}/>\n'


def rect(x, y, w, h, style, rx=0):
    r = f' rx="{fmt(rx)}" ry="{fmt(rx)}"' if rx else ""
    return f'<rect x="{fmt(x)}" y="{fmt(y)}" width="{fmt(w)}" height="{fmt(h)}"{r} {style}/>\n'


def polygon(points, style):
    pts = " ".join(f"{fmt(x)},{fmt(y)}" for x, y in points)
    return f'<polygon points="{pts}" {style}/>\n'


def polyline(points, style):
    pts = " ".join(f"{fmt(x)},{fmt(y)}" for x, y in points)
    return f'<polyline points="{pts}" {style}/>\n'


def group(body, opacity=None, transform=None):
    attrs = ""
    if opacity is not None:
        attrs += f' opacity="{fmt(opacity)}"'
    if transform:
        attrs += f' transform="{transform}"'
    return f"<g{attrs}>\n{body}</g>\n"


def glowing(glyph, colour, spread):
    """The glyph over two wider, faint copies of itself: a glow without filters."""
    return (group(glyph(colour, spread * 2.0), 0.10) + group(glyph(colour, spread), 0.22) + glyph(colour, 0.0))


def arc_path(cx, cy, r, a0, a1):
    """An arc from angle a0 to a1 (degrees, clockwise on screen from the positive x axis)."""
    x0, y0 = cx + r * math.cos(math.radians(a0)), cy + r * math.sin(math.radians(a0))
    x1, y1 = cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1))
    large = 1 if (a1 - a0) % 360 > 180 else 0
    return f"M{fmt(x0)} {fmt(y0)} A{fmt(r)} {fmt(r)} 0 {large} 1 {fmt(x1)} {fmt(y1)}"


def gear_points(cx, cy, r_out, r_in, teeth):
    pts = []
    step = 360.0 / teeth
    for i in range(teeth):
        base = i * step - 90
        for angle, r in ((base - step * 0.22, r_out), (base + step * 0.22, r_out),
                         (base + step * 0.32, r_in), (base + step * 0.68, r_in)):
            pts.append((cx + r * math.cos(math.radians(angle)), cy + r * math.sin(math.radians(angle))))
    return pts


IMAGES = {}


def image(name):
    def register(fn):
        IMAGES[name] = fn
        return fn
    return register


def pair(off_name, on_name, w, h, glyph, rest_colour=GREY, spread=2.5):
    """An off/on button pair: the glyph at rest in grey, and lit in the accent blue."""
    IMAGES[off_name] = lambda: svg(w, h, glyph(rest_colour, 0.0))
    IMAGES[on_name] = lambda: svg(w, h, glowing(glyph, ACCENT, spread))


# Player footer buttons (44 x 44 points: the footer cell's square less its insets).
def shuffle_glyph(c, g):
    s = stroke(c, 2.4, g)
    return (path("M7 14 H13 C21 14 22 30 30 30 H36", s) + path("M7 30 H13 C21 30 22 14 30 14 H36", s)
            + polyline([(32, 10), (36.5, 14), (32, 18)], s) + polyline([(32, 26), (36.5, 30), (32, 34)], s))


def repeat_glyph(c, g):
    s = stroke(c, 2.4, g)
    return (path("M9 23 V18 Q9 13 14 13 H34", s) + polyline([(30, 9), (34.5, 13), (30, 17)], s)
            + path("M35 21 V26 Q35 31 30 31 H10", s) + polyline([(14, 27), (9.5, 31), (14, 35)], s))


def repeat_single_glyph(c, g):
    return repeat_glyph(c, g) + path("M20 20 L22.6 18.2 V26", stroke(c, 1.9, g))


def eq_glyph(c, g):
    s = stroke(c, 2.2, g)
    body = ""
    for x, knob in ((13, 27), (22, 15), (31, 22)):
        body += path(f"M{x} 8 V36", s)
        body += rect(x - 4, knob - 2.6, 8, 5.2, filled(c, g), 1.8)
    return body


def gear_glyph(c, g, cx=22, cy=22, scale=1.0, width=2.2):
    pts = gear_points(cx, cy, 14 * scale, 10.5 * scale, 8)
    return polygon(pts, stroke(c, width, g)) + circle(cx, cy, 4.6 * scale, stroke(c, width, g))


pair("ShuffleButtonOff", "ShuffleButtonOn", 44, 44, shuffle_glyph)
IMAGES["RepeatOff"] = lambda: svg(44, 44, repeat_glyph(GREY, 0.0))
IMAGES["RepeatAll"] = lambda: svg(44, 44, glowing(repeat_glyph, ACCENT, 2.5))
IMAGES["RepeatSingle"] = lambda: svg(44, 44, glowing(repeat_single_glyph, ACCENT, 2.5))
pair("EQButtonOff", "EQButtonOn", 44, 44, eq_glyph)
pair("SettingsButtonOff", "SettingsButtonOn", 44, 44, gear_glyph)


# Transport: play (at rest) and pause (playing), 100 x 100; fast-forward and rewind, 54 x 43.
def play_glyph(c, g):
    return circle(50, 50, 45, stroke(c, 2.5, g)) + polygon([(41, 31), (41, 69), (71, 50)], filled(c, g + 2.0))


def pause_glyph(c, g):
    return (circle(50, 50, 45, stroke(c, 2.5, g)) + rect(36.5, 32, 9, 36, filled(c, g), 2)
            + rect(54.5, 32, 9, 36, filled(c, g), 2))


IMAGES["PlayButtonOff"] = lambda: svg(100, 100, play_glyph(GREY_LIGHT, 0.0))
IMAGES["PauseButtonOn"] = lambda: svg(100, 100, glowing(pause_glyph, ACCENT, 3.0))


def ff_glyph(c, g):
    style = filled(c, g + 1.5)
    return polygon([(9, 10), (9, 33), (27, 21.5)], style) + polygon([(27, 10), (27, 33), (45, 21.5)], style)


def rew_glyph(c, g):
    style = filled(c, g + 1.5)
    return polygon([(45, 10), (45, 33), (27, 21.5)], style) + polygon([(27, 10), (27, 33), (9, 21.5)], style)


pair("FFButtonOff", "FFButtonOn", 54, 43, ff_glyph, GREY_LIGHT, 2.0)
pair("REWButtonOff", "REWButtonOn", 54, 43, rew_glyph, GREY_LIGHT, 2.0)


# Loudspeakers at the volume control's ends (their sizes are the frames the player gives them).
def speaker(x, cy, h, c):
    body_h = h * 0.34
    return (rect(x, cy - body_h / 2, h * 0.26, body_h, filled(c), 0.6)
            + polygon([(x + h * 0.24, cy - body_h / 2), (x + h * 0.58, cy - h / 2 + 0.4),
                       (x + h * 0.58, cy + h / 2 - 0.4), (x + h * 0.24, cy + body_h / 2)], filled(c)))


@image("VolumeMin")
def volume_min():
    return svg(9.8, 14.7, speaker(0.6, 7.35, 14.7, GREY))


@image("VolumeMax")
def volume_max():
    body = speaker(0.2, 8.05, 14.2, GREY)
    s = stroke(GREY, 1.4)
    body += path(arc_path(8.8, 8.05, 4.6, -48, 48), s) + path(arc_path(8.8, 8.05, 8.6, -52, 52), s)
    return svg(20.65, 16.1, body)


@image("VolumeSliderHighlight")
def volume_slider_highlight():
    defs = linear("gloss", 0, 0, 0, 7, [(0, "#FFFFFF", 0.55), (0.5, "#FFFFFF", 0.12), (1, "#FFFFFF", 0)])
    return svg(12, 7, rect(0, 0, 12, 7, 'fill="url(#gloss)"', 2) + rect(1, 0.5, 10, 0.8, filled("#FFFFFF") +
                                                                      ' fill-opacity="0.5"', 0.4), defs)


@image("ShareButton")
def share_button():
    s = stroke(GREY, 1.7)
    return svg(19, 27, path("M6.5 11 H3 V25 H16 V11 H12.5", s) + path("M9.5 2 V17", s)
               + polyline([(5.5, 6), (9.5, 2), (13.5, 6)], s))


@image("File_Info_Icon")
def file_info_icon():
    s = stroke(GREY_INFO, 1.1)
    return svg(14, 14, path("M3 1.5 H8.5 L11.5 4.5 V12.5 H3 Z", s) + path("M8.5 1.5 V4.5 H11.5", s)
               + path("M5 7.5 H9.5 M5 10 H9.5", stroke(GREY_INFO, 0.9)))


@image("Device_Info_Icon")
def device_info_icon():
    s = stroke(GREY_INFO, 1.1)
    return svg(14, 14, rect(2.8, 1, 8.4, 12, s, 1.4) + circle(7, 8.6, 2.3, s) + circle(7, 4, 0.9, filled(GREY_INFO)))


@image("PlayerBackground")
def player_background():
    w, h = 375, 667
    defs = (linear("shade", 0, 0, 0, h, [(0, "#2A2C32", 1), (0.5, "#16171A", 1), (1, "#0A0A0C", 1)])
            + radial("halo", w / 2, 250, 290, [(0, ROW_BLUE, 0.10), (0.6, ROW_BLUE, 0.03), (1, ROW_BLUE, 0)]))
    body = rect(0, 0, w, h, 'fill="url(#shade)"') + rect(0, 0, w, h, 'fill="url(#halo)"')
    body += path(f"M0 {h - 62} H{w}", stroke("#FFFFFF", 1, opacity=0.05))
    return svg(w, h, body, defs)


@image("DiscWindow")
def disc_window():
    size, c = 243, 121.5
    defs = linear("bezel", 0, 10, 0, 233, [(0, "#767A84", 1), (0.5, "#3E4148", 1), (1, "#23252A", 1)])
    body = ""
    for i in range(72):
        a = i * 5
        r0, r1 = (113.5, 118.5) if i % 6 == 0 else (114.5, 117)
        x0, y0 = c + r0 * math.cos(math.radians(a)), c + r0 * math.sin(math.radians(a))
        x1, y1 = c + r1 * math.cos(math.radians(a)), c + r1 * math.sin(math.radians(a))
        body += path(f"M{fmt(x0)} {fmt(y0)} L{fmt(x1)} {fmt(y1)}", stroke("#FFFFFF", 0.8, opacity=0.12))
    body += circle(c, c, 110.2, 'fill="none" stroke="url(#bezel)" stroke-width="3.6"')
    body += circle(c, c, 108.4, stroke("#000000", 1.0, opacity=0.6))
    body += circle(c, c, 112.3, stroke("#FFFFFF", 0.8, opacity=0.08))
    return svg(size, size, body, defs)


# Share picker: two generic marks on tiles of the theme (76 x 76, the picker's button size).
def share_tile(ident):
    defs = linear(ident, 0, 0, 0, 76, [(0, "#3A3E47", 1), (1, "#202227", 1)])
    return defs, rect(0, 0, 76, 76, f'fill="url(#{ident})"', 17) + rect(0.5, 0.5, 75, 75, stroke("#FFFFFF", 1, opacity=0.08), 16.5)


@image("TwitterLogo")
def share_service_message():
    defs, body = share_tile("tile")
    body += path("M22 17 H54 Q62 17 62 25 V43 Q62 51 54 51 H34 L23 60 L25 51 H22 Q14 51 14 43 V25 Q14 17 22 17 Z",
                 filled(TINT))
    for x in (28, 38, 48):
        body += circle(x, 34, 3.2, filled("#23252B"))
    return svg(76, 76, body, defs)


@image("FacebookLogo")
def share_service_people():
    defs, body = share_tile("tile")
    body += circle(48, 26, 8, filled(ROW_BLUE)) + path("M34 58 Q34 39 48 39 Q62 39 62 58 Z", filled(ROW_BLUE))
    body += circle(31, 30, 9.5, filled("#23252B")) + path("M13 62 Q13 42 31 42 Q49 42 49 62 Z", filled("#23252B"))
    body += circle(31, 30, 8, filled(TINT)) + path("M15 61 Q15 44 31 44 Q47 44 47 61 Z", filled(TINT))
    return svg(76, 76, body, defs)


# Browser tab images (30 x 30): grey at rest, the tab bar's tint when selected.
def tab_playlists(c, g):
    s = stroke(c, 1.7, g)
    return (path("M4 8 H19 M4 13.5 H19 M4 19 H13", s) + ellipse(21, 23, 3.2, 2.5, filled(c, g), -20)
            + path("M24 22.5 V9 L27.5 11", s))


def tab_artists(c, g):
    s = stroke(c, 1.7, g)
    return circle(15, 10, 5, s) + path("M5 26 C5 19.5 9.5 17 15 17 C20.5 17 25 19.5 25 26", s)


def tab_songs(c, g):
    return (ellipse(11, 22, 4.2, 3.2, filled(c, g), -20)
            + path("M14.8 21 V5 C16.5 8.5 22.5 9 21.5 15.5", stroke(c, 1.8, g)))


def tab_albums(c, g):
    s = stroke(c, 1.7, g)
    return circle(15, 15, 11, s) + circle(15, 15, 3.6, s) + circle(15, 15, 1, filled(c, g))


def tab_more(c, g):
    return "".join(circle(x, 15, 2.3, filled(c, g)) for x in (7, 15, 23))


for page, glyph in (("Playlists", tab_playlists), ("Artists", tab_artists), ("Songs", tab_songs),
                    ("Albums", tab_albums), ("More", tab_more)):
    IMAGES[f"TabButton{page}Off"] = (lambda gl: lambda: svg(30, 30, gl(GREY_TAB, 0.0)))(glyph)
    IMAGES[f"TabButton{page}On"] = (lambda gl: lambda: svg(30, 30, glowing(gl, TINT, 1.5)))(glyph)


@image("NowPlaying")
def now_playing():
    body = ""
    for x, top in ((4.5, 11), (9, 5), (13.5, 9), (18, 14)):
        body += rect(x, top, 3, 19 - top, filled(TINT), 1)
    return svg(24, 24, body)


# Icons of the "More" lists (36 x 36), in the row titles' blue.
def icon(body):
    return svg(36, 36, body)


@image("IconGenres")
def icon_genres():
    s = stroke(ROW_BLUE, 1.8)
    return icon(path("M19 5 H31 V17 L17 31 L5 19 Z", s) + circle(25.5, 10.5, 2.2, s))


@image("IconCompilations")
def icon_compilations():
    s = stroke(ROW_BLUE, 1.8)
    front, back, r = (14, 21), (23, 13), 9.5
    # The disc behind shows only where it clears the front disc by a small gap.
    visible = [a for a in range(360)
               if math.hypot(back[0] + r * math.cos(math.radians(a)) - front[0],
                             back[1] + r * math.sin(math.radians(a)) - front[1]) > r + 2.2]
    start = next(a for a in visible if (a - 1) % 360 not in visible)
    length = len(visible) - 1
    return icon(circle(*front, r, s) + circle(*front, 2.6, s) + path(arc_path(*back, r, start, start + length), s)
                + circle(*back, 1.3, filled(ROW_BLUE)))


@image("IconComposers")
def icon_composers():
    thin = stroke(ROW_BLUE, 1.0)
    body = "".join(path(f"M4 {y} H32", thin) for y in (10, 14, 18, 22, 26))
    body += ellipse(15, 24, 3.8, 2.9, filled(ROW_BLUE), -20) + path("M18.4 23 V6 L23.5 8.5", stroke(ROW_BLUE, 1.8))
    return icon(body)


@image("IconFormats")
def icon_formats():
    s = stroke(ROW_BLUE, 1.8)
    return icon(path("M9 4 H21 L28 11 V32 H9 Z", s) + path("M21 4 V11 H28", s)
                + path("M13 17 H24 M13 22 H24 M13 27 H20", stroke(ROW_BLUE, 1.4)))


@image("IconSamplingRates")
def icon_sampling_rates():
    pts = [(4 + 28 * t / 40, 18 - 9 * math.sin(2 * math.pi * t / 40)) for t in range(41)]
    body = polyline(pts, stroke(ROW_BLUE, 1.6))
    for i in range(9):
        t = i * 5
        body += circle(4 + 28 * t / 40, 18 - 9 * math.sin(2 * math.pi * t / 40), 1.9, filled(ROW_BLUE))
    body += path("M4 31 H32", stroke(ROW_BLUE, 1.0, opacity=0.6))
    return icon(body)


@image("NavSettings")
def nav_settings():
    return svg(22, 22, gear_glyph(GREY_NAV, 0.0, 11, 11, 0.68, 1.5))


# Equaliser screen (also the audio settings screen's background).
@image("EQBackground")
def eq_background():
    w, h = 375, 667
    defs = (linear("shade", 0, 0, 0, h, [(0, "#26282D", 1), (0.45, "#17181B", 1), (1, "#0D0E10", 1)])
            + radial("sheen", w / 2, 0, 260, [(0, "#FFFFFF", 0.06), (1, "#FFFFFF", 0)]))
    body = rect(0, 0, w, h, 'fill="url(#shade)"') + rect(0, 0, w, h, 'fill="url(#sheen)"')
    return svg(w, h, body, defs)


def eq_switch(on):
    """The switch track, 584 x 164; the thumb rests at x 47 (off) or 408 (on), y 50, 129 x 71."""
    if on:
        defs = linear("track", 0, 42, 0, 128, [(0, "#123246", 1), (1, "#1D4D68", 1)])
        border = ACCENT
    else:
        defs = linear("track", 0, 42, 0, 128, [(0, "#121316", 1), (1, "#24262B", 1)])
        border = "#474A52"
    body = ""
    if on:
        body += rect(38, 42, 508, 87, stroke(ACCENT, 12, opacity=0.08), 43.5)
        body += rect(38, 42, 508, 87, stroke(ACCENT, 6, opacity=0.16), 43.5)
    body += rect(38, 42, 508, 87, 'fill="url(#track)"', 43.5)
    body += rect(38, 42, 508, 87, stroke(border, 3), 43.5)
    body += path("M84 48 H500", stroke("#000000", 4, opacity=0.3))  # the track's inner top edge in shade
    if on:
        # A lit bar in the free half: the universal mark for "on".
        body += group(rect(216, 60, 12, 51, filled(ACCENT), 6), 0.25) + rect(218, 62, 8, 47, filled(ACCENT), 4)
    else:
        body += circle(360, 85.5, 20, stroke(GREY, 7))
    return svg(584, 164, body, defs)


IMAGES["EQSwitch_On"] = lambda: eq_switch(True)
IMAGES["EQSwitch_Off"] = lambda: eq_switch(False)


@image("EQSwitchThumb")
def eq_switch_thumb():
    defs = linear("cap", 0, 2, 0, 69, [(0, "#ECEEF2", 1), (1, "#8E939C", 1)])
    body = rect(2, 2, 125, 67, 'fill="url(#cap)"', 33.5) + rect(2, 2, 125, 67, stroke("#50545C", 1.5), 33.5)
    for x in (52, 64.5, 77):
        body += path(f"M{fmt(x)} 23 V48", stroke("#6A6E77", 3))
    return svg(129, 71, body, defs)


@image("GainKnobBackground")
def gain_knob_background():
    w = 160
    c = w / 2
    defs = (radial("body", c - 14, c - 18, 78, [(0, "#4C5058", 1), (1, "#18191D", 1)])
            + linear("cap", 0, c - 44, 0, c + 44, [(0, "#383B42", 1), (1, "#1F2125", 1)]))
    # The indicator draws its arc at 0.4 w and its dot at 0.33 w, from 130 to 410 degrees.
    body = path(arc_path(c, c, 0.4 * w, 130, 410), stroke("#0C0D10", 7))
    for k in range(25):
        a = 130 + 280 * k / 24
        major = k % 12 == 0
        r0, r1 = (68.5, 75.5) if major else (69, 72.5)
        x0, y0 = c + r0 * math.cos(math.radians(a)), c + r0 * math.sin(math.radians(a))
        x1, y1 = c + r1 * math.cos(math.radians(a)), c + r1 * math.sin(math.radians(a))
        body += path(f"M{fmt(x0)} {fmt(y0)} L{fmt(x1)} {fmt(y1)}",
                     stroke("#8A8E96" if major else "#5A5E66", 2 if major else 1.2))
    body += circle(c, c, 57, filled("#0A0A0C"))
    body += circle(c, c, 56, 'fill="url(#body)"')
    body += circle(c, c, 55.2, stroke("#FFFFFF", 0.8, opacity=0.10))
    body += circle(c, c, 44, 'fill="url(#cap)"')
    for r in (10, 18, 26, 34, 41):
        body += circle(c, c, r, stroke("#FFFFFF", 0.7, opacity=0.03))
    body += circle(c, c, 44, stroke("#000000", 1.2, opacity=0.5))
    return svg(w, w, body, defs)


# Tutorial pictures (375 x 579, the page below the "Done" bar). The page's text lies over the top 120 points and
# the page dots over the bottom 40, so the drawings keep to the band between.
TUT_W, TUT_H = 375, 579


def window(x, y, w, h, rows=5, highlight_row=None, plus=False):
    """A sketch of the player's own window: navigation bar, library header and list rows."""
    body = rect(x, y, w, h, filled("#17181B"), 14) + rect(x, y, w, h, stroke("#4A4D55", 2), 14)
    body += rect(x + 2, y + 2, w - 4, 30, filled("#19191E"), 12)
    body += path(f"M{fmt(x + 2)} {fmt(y + 32)} H{fmt(x + w - 2)}", stroke("#34363C", 1))
    if plus:
        body += circle(x + 46, y + 17, 14, filled(ACCENT) + ' fill-opacity="0.18"')
        body += circle(x + 46, y + 17, 11, stroke(ACCENT, 2))
        body += path(f"M{fmt(x + 40)} {fmt(y + 17)} H{fmt(x + 52)} M{fmt(x + 46)} {fmt(y + 11)} V{fmt(y + 23)}",
                     stroke(ACCENT, 2.2))
    body += gear_glyph(GREY_NAV, 0.0, x + 18, y + 17, 0.5, 1.3)
    row_h = (h - 46) / rows
    for i in range(rows):
        ry = y + 40 + i * row_h
        lit = i == highlight_row
        if lit:
            body += rect(x + 4, ry, w - 8, row_h - 4, filled(ACCENT) + ' fill-opacity="0.14"', 6)
        body += rect(x + 12, ry + 5, row_h - 14, row_h - 14, filled("#3A4258" if not lit else "#2E6A8A"), 4)
        tx = x + row_h + 4
        body += path(f"M{fmt(tx)} {fmt(ry + 13)} H{fmt(x + w - 24)}", stroke(ROW_BLUE if lit else "#5C6A80", 3))
        body += path(f"M{fmt(tx)} {fmt(ry + 24)} H{fmt(x + w * 0.6)}", stroke("#4A4D55", 2.4))
    return body


def note(cx, cy, c, scale=1.0):
    return (ellipse(cx, cy, 5.5 * scale, 4.2 * scale, filled(c), -20)
            + path(f"M{fmt(cx + 4.8 * scale)} {fmt(cy - 1)} V{fmt(cy - 22 * scale)} L{fmt(cx + 12 * scale)} "
                   f"{fmt(cy - 18 * scale)}", stroke(c, 2.2 * scale)))


def document(x, y, c, lit=False):
    style = stroke(ACCENT if lit else "#8A8E96", 2)
    if lit:
        style = style.replace('fill="none"', f'fill="{ACCENT}" fill-opacity="0.12"')
    body = path(f"M{fmt(x)} {fmt(y)} H{fmt(x + 30)} L{fmt(x + 42)} {fmt(y + 12)} V{fmt(y + 54)} H{fmt(x)} Z", style)
    return body + note(x + 17, y + 42, c, 0.8)


def arrow(x0, y0, x1, y1, c, dashed=False):
    s = stroke(c, 3)
    if dashed:
        s += ' stroke-dasharray="8 7"'
    a = math.atan2(y1 - y0, x1 - x0)
    head = [(x1 - 12 * math.cos(a - 0.5), y1 - 12 * math.sin(a - 0.5)), (x1, y1),
            (x1 - 12 * math.cos(a + 0.5), y1 - 12 * math.sin(a + 0.5))]
    return path(f"M{fmt(x0)} {fmt(y0)} L{fmt(x1)} {fmt(y1)}", s) + polyline(head, stroke(c, 3))


@image("Tutorial_AddingASong1")
def tutorial_adding_a_song_1():
    # The import button opens a file picker; the chosen file joins the library.
    body = window(30, 150, 190, 330, rows=5, plus=True)
    px, py = 200, 230
    body += rect(px, py, 150, 250, filled("#22242A"), 14) + rect(px, py, 150, 250, stroke(ACCENT, 2), 14)
    body += path(f"M{px + 2} {py + 34} H{px + 148}", stroke("#3A3D44", 1))
    body += rect(px + 14, py + 12, 70, 10, filled("#5C6A80"), 5)
    for i, (dx, dy) in enumerate(((18, 50), (82, 50), (18, 150), (82, 150))):
        body += document(px + dx, py + dy, ACCENT if i == 1 else "#8A8E96", lit=i == 1)
    body += arrow(76, 167, 200, 220, ACCENT, dashed=True)
    body += arrow(270, 312, 150, 420, ACCENT)
    return svg(TUT_W, TUT_H, body)


@image("Tutorial_AddingASong2")
def tutorial_adding_a_song_2():
    # Files copied from a computer into the player's Documents folder.
    body = rect(18, 190, 170, 120, filled("#22242A"), 8) + rect(18, 190, 170, 120, stroke("#6A6E77", 2.5), 8)
    body += path("M80 310 L72 340 H134 L126 310", stroke("#6A6E77", 2.5)) + path("M60 342 H146", stroke("#6A6E77", 3))
    body += path("M40 214 H82 L90 222 H166 V292 H40 Z", stroke(ROW_BLUE, 2.2))
    body += note(74, 276, ROW_BLUE, 0.9) + note(124, 276, ROW_BLUE, 0.9)
    body += window(222, 170, 130, 300, rows=5, highlight_row=4)
    body += arrow(175, 250, 250, 416, ACCENT, dashed=True)
    body += note(212, 352, TINT, 0.9)
    body += path("M18 420 H188", stroke("#3A3D44", 2)) + path("M34 436 H172", stroke("#3A3D44", 2))
    return svg(TUT_W, TUT_H, body)


@image("Tutorial_AboutEQ")
def tutorial_about_eq():
    body = rect(24, 150, 327, 340, filled("#17181B"), 16) + rect(24, 150, 327, 340, stroke("#4A4D55", 2), 16)
    # the on/off switch
    body += rect(44, 168, 96, 28, filled("#123246"), 14) + rect(44, 168, 96, 28, stroke(ACCENT, 2), 14)
    body += rect(106, 171, 31, 22, filled("#D6D9DE"), 11)
    gains = [3, 5, 4, 1, -2, -3, -1, 2, 4, 6]
    xs = [56 + i * 29 for i in range(10)]
    top, bottom = 218, 378
    mid = (top + bottom) / 2
    for x in xs:
        body += path(f"M{x} {top} V{bottom}", stroke("#000000", 5, opacity=0.55))
    body += path(f"M40 {fmt(mid)} H335", stroke("#FFFFFF", 1, opacity=0.12))
    pts = [(x, mid - g * 6.5) for x, g in zip(xs, gains)]
    d = f"M{fmt(pts[0][0])} {fmt(pts[0][1])}"
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        d += f" C{fmt(x0 + 12)} {fmt(y0)} {fmt(x1 - 12)} {fmt(y1)} {fmt(x1)} {fmt(y1)}"
    body += path(d, stroke(ACCENT, 9, opacity=0.12)) + path(d, stroke(ACCENT, 2.5))
    for x, y in pts:
        body += circle(x, y, 6, filled("#B5E5FB")) + circle(x, y, 6, stroke("#22B0FC", 1.2)) + circle(x, y, 2, filled("#22B0FC"))
    # the preset button and the gain knob
    body += rect(50, 414, 130, 34, stroke(ACCENT, 2), 17)
    body += rect(66, 427, 70, 8, filled("#78D3FD"), 4)
    body += circle(262, 432, 38, filled("#2C2F35")) + circle(262, 432, 38, stroke("#0A0A0C", 2))
    body += path(arc_path(262, 432, 46, 130, 410), stroke("#0C0D10", 5))
    body += path(arc_path(262, 432, 46, 270, 340), stroke("#64CCFD", 4))
    a = math.radians(340)
    body += circle(262 + 30 * math.cos(a), 432 + 30 * math.sin(a), 4, filled("#7BD4FD"))
    return svg(TUT_W, TUT_H, body)


@image("Tutorial_AboutDsdPlayback")
def tutorial_about_dsd_playback():
    body = window(20, 160, 120, 220, rows=4, highlight_row=1)
    # the cable to an external converter box
    body += path("M140 300 C190 300 180 390 228 390", stroke("#6A6E77", 5))
    body += rect(222, 382, 18, 16, filled("#8A8E96"), 3)
    body += rect(236, 340, 120, 100, filled("#22242A"), 12) + rect(236, 340, 120, 100, stroke("#6A6E77", 2.5), 12)
    body += circle(256, 362, 5, filled(ACCENT)) + circle(256, 362, 9, filled(ACCENT) + ' fill-opacity="0.2"')
    body += circle(320, 400, 22, stroke("#8A8E96", 3)) + circle(320, 400, 4, filled("#8A8E96"))
    # the one-bit stream: pulses whose density follows the waveform, and the wave they carry
    stream, integrator = "", 0.0
    for i in range(96):
        sample = 0.8 * math.sin(2 * math.pi * i / 48)
        bit = 1.0 if integrator >= 0 else -1.0  # first-order delta-sigma: pulse density follows the wave
        integrator += sample - bit
        if bit > 0:
            stream += path(f"M{fmt(160 + 2 * i)} 214 V240", stroke(ACCENT, 1.3))
    body += stream
    wave = [(160 + 192 * t / 60, 290 - 22 * math.sin(2 * math.pi * t / 30)) for t in range(61)]
    body += polyline(wave, stroke("#B5E5FB", 2.5))
    body += arrow(256, 250, 256, 266, GREY)
    body += path("M24 474 H350", stroke("#3A3D44", 2))
    return svg(TUT_W, TUT_H, body)


@image("Tutorial_AppleWatchControl")
def tutorial_watch_control():
    # A wrist remote beside the player: play, skip and volume from the watch.
    cx, cy = 120, 330
    body = rect(cx - 34, cy - 150, 68, 70, filled("#2A2C31"), 12) + rect(cx - 34, cy + 80, 68, 70, filled("#2A2C31"), 12)
    body += rect(cx - 70, cy - 88, 140, 176, filled("#101114"), 34) + rect(cx - 70, cy - 88, 140, 176, stroke("#6A6E77", 3), 34)
    body += rect(cx + 70, cy - 30, 8, 26, filled("#6A6E77"), 3)
    body += rect(cx - 50, cy - 60, 100, 8, filled(ACCENT_TITLE), 4) + rect(cx - 40, cy - 44, 80, 6, filled("#5C6A80"), 3)
    body += polygon([(cx - 38, cy - 2), (cx - 38, cy + 18), (cx - 52, cy + 8)], filled(GREY_LIGHT))
    body += polygon([(cx - 8, cy - 6), (cx - 8, cy + 22), (cx + 14, cy + 8)], filled(ACCENT))
    body += polygon([(cx + 38, cy - 2), (cx + 38, cy + 18), (cx + 52, cy + 8)], filled(GREY_LIGHT))
    body += path(f"M{cx - 48} {cy + 50} H{cx + 48}", stroke("#3A3D44", 5))
    body += path(f"M{cx - 48} {cy + 50} H{cx + 14}", stroke(ACCENT, 5))
    for r in (14, 24, 34):
        body += path(arc_path(cx + 84, cy, r, -40, 40), stroke(ACCENT, 3, opacity=1.0 - r / 60))
    body += window(245, 200, 112, 260, rows=4, highlight_row=0)
    return svg(TUT_W, TUT_H, body)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name in sorted(IMAGES):
        with open(os.path.join(here, name + ".svg"), "w", encoding="utf-8") as out:
            out.write(IMAGES[name]())
    print(f"{len(IMAGES)} images")


if __name__ == "__main__":
    main()
