#pragma once
// Shell functions for the scripts that drive windows on a virtual display. waitwin NAME [SECONDS] prints the ids of
// the visible windows whose name matches NAME (a regular expression) once there is one, and fails when none came
// within SECONDS (30). xdotool's own `search --sync` ends with an X error (BadWindow) when any window goes while it
// looks at the windows, as a starting program's windows may: the look is simply repeated, every half second as
// xdotool's own wait does. A string literal, so that it joins the scripts' literals.
#define VIRELO_WAITWIN_FUNCTION                                                                                        \
    "waitwin() {\n"                                                                                                    \
    "  _waitwin_n=$(( ${2:-30} * 2 ))\n"                                                                               \
    "  while [ $_waitwin_n -gt 0 ]; do\n"                                                                              \
    "    _waitwin_w=$(xdotool search --onlyvisible --name \"$1\" 2>/dev/null)\n"                                       \
    "    [ -n \"$_waitwin_w\" ] && { echo \"$_waitwin_w\"; return 0; }\n"                                              \
    "    _waitwin_n=$((_waitwin_n-1)); sleep 0.5\n"                                                                    \
    "  done\n"                                                                                                         \
    "  return 1\n"                                                                                                     \
    "}\n"

// waitwm [SECONDS] returns once a window manager runs on the display, and fails when none did within SECONDS (30, of
// the clock: each look may be slow on a loaded machine). A window manager started in the background may come up
// after the program it is to manage has mapped its window: it then takes the window over only as it starts, and until
// then ignores what is asked of the window (minimise, activate). It runs once it has announced itself on the root
// window (_NET_SUPPORTING_WM_CHECK), which openbox does after it has taken the root window's map and configure
// requests to itself. Needs xprop.
#define VIRELO_WAITWM_FUNCTION                                                                                         \
    "waitwm() {\n"                                                                                                     \
    "  _waitwm_end=$(( $(date +%s) + ${1:-30} ))\n"                                                                    \
    "  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do\n"                             \
    "    [ \"$(date +%s)\" -lt $_waitwm_end ] || return 1; sleep 0.05\n"                                               \
    "  done\n"                                                                                                         \
    "}\n"
