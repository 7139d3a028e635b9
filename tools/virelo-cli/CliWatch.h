#pragma once
// virelo-cli watch REQUEST-JSON: sends one request to the running player's watch bridge, as a remote does, and
// prints the reply's JSON on one line ("null" for the null reply).
//
// Exit status: 0 a reply was printed, 1 bad arguments, 4 the player cannot be reached (or went away, or did not
// answer), 5 the player answered with an error, also when it refused the connection for having too many remotes;
// a sentence on the standard error stream says which.

inline constexpr int kExitWatchUnreachable = 4;
inline constexpr int kExitWatchError = 5;

/// argv[1] is "watch".
int runWatchCommand(int argc, char** argv);
