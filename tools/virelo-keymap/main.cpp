// virelo-keymap TEXT: gives every character of TEXT (UTF-8) that no key of the keyboard types a key of its own, on
// the display DISPLAY names, for as long as the display runs: an unused keycode bound to the character's key symbol.
// For the window tests that type text with xdotool. xdotool types a character that has no key by binding a spare
// keycode to it for the one stroke and unbinding it at once (after the stroke and a delay, not once the program has
// read it); a program looks the stroke's key up in the keyboard's present mapping when it handles it, so one that
// handles it after the unbinding (on a loaded machine) gets no character, or the next one bound there. With a key of
// its own, xdotool types the character as a plain key and the mapping never changes under the program.
// Exits 0 once the display has the keys, 1 when it could not give them (no display, no unused keycode left, an X
// error), 2 on a wrong call.
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace
{

bool bindFailed = false;

int noteError(Display* display, XErrorEvent* error)
{
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "virelo-keymap: %s\n", text);
    bindFailed = true;
    return 0;
}

/// The code points of a UTF-8 text; false when it is not UTF-8.
bool decodeUtf8(const std::string& text, std::vector<std::uint32_t>& out)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0; // of the sequence, from its first byte
        if (lead < 0x80)
            length = 1;
        else if ((lead & 0xe0) == 0xc0)
            length = 2;
        else if ((lead & 0xf0) == 0xe0)
            length = 3;
        else if ((lead & 0xf8) == 0xf0)
            length = 4;
        if (length == 0 || i + length > text.size())
            return false;
        std::uint32_t c = length == 1 ? lead : lead & (0x7f >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3f);
        }
        out.push_back(c);
        i += length;
    }
    return true;
}

/// The key symbol X gives a character: Latin-1 ones are their own code, the others Unicode's (as xdotool makes them).
KeySym keySymOf(std::uint32_t c)
{
    return c < 0x100 ? static_cast<KeySym>(c) : static_cast<KeySym>(0x01000000 + c);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::uint32_t> characters;
    if (argc != 2 || !decodeUtf8(argv[1], characters)) {
        std::fprintf(stderr, "usage: virelo-keymap TEXT (UTF-8)\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "virelo-keymap: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(noteError);
    int lowest = 0, highest = 0, perKeycode = 0;
    XDisplayKeycodes(display, &lowest, &highest);
    KeySym* mapping = XGetKeyboardMapping(display, static_cast<KeyCode>(lowest), highest - lowest + 1, &perKeycode);
    XModifierKeymap* modifiers = XGetModifierMapping(display);
    std::set<KeySym> mapped;
    std::set<int> modifierKeys;
    for (int i = 0; mapping != nullptr && i < (highest - lowest + 1) * perKeycode; ++i)
        mapped.insert(mapping[i]);
    for (int i = 0; modifiers != nullptr && i < 8 * modifiers->max_keypermod; ++i)
        modifierKeys.insert(modifiers->modifiermap[i]);
    // A keycode is unused when it has no key symbol at all and is no modifier.
    auto unused = [&](int code) {
        for (int k = 0; k < perKeycode; ++k)
            if (mapping[(code - lowest) * perKeycode + k] != NoSymbol)
                return false;
        return modifierKeys.count(code) == 0;
    };
    int next = lowest;
    int status = 0;
    for (const std::uint32_t c : characters) {
        const KeySym symbol = keySymOf(c);
        if (mapped.count(symbol) != 0)
            continue;
        while (mapping != nullptr && next <= highest && !unused(next))
            ++next;
        if (mapping == nullptr || next > highest) {
            std::fprintf(stderr, "virelo-keymap: no unused keycode left for U+%04X\n", static_cast<unsigned>(c));
            status = 1;
            break;
        }
        // The same symbol with and without Shift, as xdotool binds its spare key.
        KeySym both[2] = {symbol, symbol};
        XChangeKeyboardMapping(display, next, 2, both, 1);
        mapped.insert(symbol);
        ++next;
    }
    XSync(display, False); // the keys are on the display (or the error has come back) before this returns
    if (modifiers != nullptr)
        XFreeModifiermap(modifiers);
    if (mapping != nullptr)
        XFree(mapping);
    XCloseDisplay(display);
    return bindFailed ? 1 : status;
}
