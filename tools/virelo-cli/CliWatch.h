#pragma once
// virelo-cli watch REQUEST-JSON: sends one request to the running player's watch bridge, as a remote does, and
// prints the reply's JSON on one line ("null" for the null reply).
//
// Exit status: 0 a reply was printed, 1 bad arguments, 4 the player cannot be reached, 5 the player answered with
// an error (its code goes to the standard error stream).

inline constexpr int kExitWatchUnreachable = 4;
inline constexpr int kExitWatchError = 5;

/// argv[1] is "watch".
int runWatchCommand(int argc, char** argv);
