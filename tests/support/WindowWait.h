#pragma once
// A shell function for the scripts that drive windows on a virtual display: waitwin NAME [SECONDS] prints the ids of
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
