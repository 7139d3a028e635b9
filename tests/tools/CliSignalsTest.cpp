// How virelo-cli play tells SIGINT, SIGTERM and SIGHUP in its exit status: a signal caught at any time before the end,
// also while the run was ending by itself (its list had just played out), makes a success 128 plus its number; a
// failure keeps its own status; and once the status is decided, a signal ends the program at once, by itself. Each
// case runs in a child process, which raises the signals itself at the chosen points.
#include "tools/virelo-cli/CliSignals.h"
#include "tools/virelo-cli/CliOptions.h"

#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct SignalCase {
    const char* name;
    int signal;    // raised while the run goes on (0: none)
    int runStatus; // what the run itself ended with
    int expected;  // the program's exit status
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<SignalCase> kCases = {
    {"NoSignalPlayedToTheEnd", 0, kExitPlayedToEnd, kExitPlayedToEnd},
    {"TermWhileTheListEnded", SIGTERM, kExitPlayedToEnd, 128 + SIGTERM},
    {"IntWhileTheListEnded", SIGINT, kExitPlayedToEnd, 128 + SIGINT},
    {"HupWhileTheListEnded", SIGHUP, kExitPlayedToEnd, 128 + SIGHUP},
    {"TermAfterNoSongLoaded", SIGTERM, kExitNoSong, kExitNoSong},
    {"NoSignalNoDevice", 0, kExitNoDevice, kExitNoDevice},
};

class CliSignals : public ::testing::TestWithParam<SignalCase>
{
};

TEST_P(CliSignals, ExitStatusTellsACaughtSignal)
{
    const SignalCase& c = GetParam();
    const pid_t child = fork();
    if (child == 0) {
        installCliSignalHandlers();
        if (c.signal != 0)
            raise(c.signal); // caught: the child goes on
        _exit(cliExitStatusAfterSignals(c.runStatus));
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the caught signal does not end the child by itself";
    EXPECT_EQ(WEXITSTATUS(status), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliSignals, ::testing::ValuesIn(kCases), testsupport::indexedByName);

// Started with SIGHUP ignored (nohup), the run leaves it so: a hang-up neither ends it nor changes its status.
TEST(CliSignalsHangUp, AHangUpIgnoredAtTheStartStaysIgnored)
{
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGHUP, SIG_IGN);
        installCliSignalHandlers();
        raise(SIGHUP);
        const int exitStatus = cliExitStatusAfterSignals(kExitPlayedToEnd);
        raise(SIGHUP);
        _exit(exitStatus);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kExitPlayedToEnd);
}

// After the status is decided nothing is caught any more: a signal that comes then (while the program leaves)
// ends it as the signal does, so the parent sees the signal rather than a success.
TEST(CliSignalsAfterTheEnd, SignalAfterTheStatusEndsTheProgram)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const pid_t child = fork();
        if (child == 0) {
            installCliSignalHandlers();
            const int exitStatus = cliExitStatusAfterSignals(kExitPlayedToEnd);
            raise(signal);
            _exit(exitStatus);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << ", exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

} // namespace
