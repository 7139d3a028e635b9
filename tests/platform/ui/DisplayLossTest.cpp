// A window program goes on when a write meets a connection whose other end went away (its X server ended while a
// request was on its way): the write fails with EPIPE instead of SIGPIPE ending the program. Run in a child process,
// whose end tells.
#include "platform/ui/DisplayLoss.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

TEST(DisplayLossBrokenConnection, AWriteToAConnectionWhoseOtherEndWentFailsInsteadOfEndingTheProgram)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As a program started from a shell has it.
        ::signal(SIGPIPE, SIG_DFL);
        platform::ui::DisplayLoss::surviveBrokenConnections();
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
            ::_exit(2);
        ::close(ends[1]);
        const char byte = 0;
        const bool failed = ::write(ends[0], &byte, 1) < 0 && errno == EPIPE;
        ::_exit(failed ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the write ended the program by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail with EPIPE";
}

} // namespace
