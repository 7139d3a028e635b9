// Addresses reach the browser only as http(s) and as one argument of xdg-open: a fake xdg-open on PATH records
// the arguments it was given.
#include "platform/ui/URLOpener.h"

#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using platform::ui::URLOpener;

namespace
{

// Checks the opener twice over: as a yes-or-no answer on a table of addresses, and as a real
// launch of a shell script that stands first on PATH under the name xdg-open. The table calls only
// canOpenURL, so it starts no process. The two later tests call openURL, let the script write what
// it received to a file in a temporary directory, and poll that file because the script may still
// be running when openURL returns. Both put PATH back before they compare the recorded text, and
// skip where no sh is found.
struct UrlCase {
    const char* label;
    std::string url;
    bool opens;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row with it; without it
// the struct would show as raw bytes.
void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << c.label << " " << c.url;
}

class URLOpenerCaseTest : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(URLOpenerCaseTest, OnlyWellFormedWebAddressesOpen)
{
    EXPECT_EQ(URLOpener::canOpenURL(GetParam().url), GetParam().opens);
}

// Most refused rows spoil an otherwise good https address in one place, so a failure names the
// rule that broke. RawUnicode holds two bytes above ASCII, while PercentEncodedText shows that
// escaped text passes.
INSTANTIATE_TEST_SUITE_P(
    Addresses, URLOpenerCaseTest,
    ::testing::Values(UrlCase{"Https", "https://example.org/help?id=12&lang=en#top", true},
                      UrlCase{"HttpUpperCaseScheme", "HTTP://example.org/", true},
                      UrlCase{"PercentEncodedText", "https://example.org/share?text=%23NowPlaying%20x", true},
                      UrlCase{"File", "file:///etc/passwd", false}, UrlCase{"JavaScript", "javascript:alert(1)", false},
                      UrlCase{"NoScheme", "example.org", false}, UrlCase{"NoHost", "https:///path", false},
                      UrlCase{"Empty", "", false}, UrlCase{"Blank", "https://example.org/a b", false},
                      UrlCase{"Backtick", "https://example.org/`reboot`", false},
                      UrlCase{"Pipe", "https://example.org/|cat", false},
                      UrlCase{"Quote", "https://example.org/\"x", false},
                      UrlCase{"LineBreak", "https://example.org/\nx", false}, UrlCase{"OptionLike", "--help", false},
                      UrlCase{"RawUnicode", "https://example.org/\xc3\xa9", false}),
    testsupport::byLabel);

TEST(URLOpenerTest, AnAddressIsPassedAsOneArgumentAndNothingRunsForARefusedOne)
{
    if (std::system("command -v sh >/dev/null") != 0)
        GTEST_SKIP() << "no sh";
    testsupport::TempDir dir;
    const auto log = dir.file("argv.txt");
    const auto fake = dir.file("xdg-open");
    {
        // The stream's destructor closes the file at the end of this block: Linux refuses to
        // execute a file that is still open for writing.
        std::ofstream script(fake);
        // Each argument gets its own bracketed line, so an address split in two would show as two
        // lines. Appending keeps the record of every run, not just the last.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> '" << log.string() << "'\n";
    }
    ::chmod(fake.c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    ::setenv("PATH", (dir.path().string() + ":" + savedPath).c_str(), 1);

    // A shell would cut this at the semicolon and the ampersand and run $(x), so the text arrives
    // unchanged only if no shell reads it on the way.
    const std::string url = "https://example.org/share?text=a;b&c=$(x)";
    EXPECT_FALSE(URLOpener::openURL("file:///etc/passwd"));
    EXPECT_TRUE(URLOpener::openURL(url));
    std::string recorded;
    // Waits at most 200 times 25 ms, 5 seconds, and stops at the first text found.
    for (int i = 0; i < 200 && recorded.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        recorded = text.str();
    }
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(recorded, "[" + url + "]\n") << "one argument, exactly the address; the refused one never ran";
}

// The window programs block their termination signals for their whole run (TerminationSignals), and a mask outlives
// exec: the browser starts with none blocked, whatever the opening thread blocks.
TEST(URLOpenerTest, TheBrowserStartsWithNoSignalBlocked)
{
    if (std::system("command -v sh >/dev/null") != 0)
        GTEST_SKIP() << "no sh";
    testsupport::TempDir dir;
    const auto log = dir.file("mask.txt");
    const auto fake = dir.file("xdg-open");
    {
        std::ofstream script(fake);
        // The mask as the started program has it (the shell's own children may get another): grep in its place.
        script << "#!/bin/sh\nexec grep '^SigBlk:' /proc/self/status > '" << log.string() << "'\n";
    }
    ::chmod(fake.c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    ::setenv("PATH", (dir.path().string() + ":" + savedPath).c_str(), 1);
    sigset_t blocked, before;
    sigemptyset(&blocked);
    // These are blocked in the calling thread only, which is the one that opens the address below.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&blocked, signal);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
    // The result is kept and asserted later, so that a failure cannot leave the test with the
    // signals still blocked and PATH still changed.
    const bool started = URLOpener::openURL("https://example.org/");
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(started);
    std::string recorded;
    for (int i = 0; i < 400 && recorded.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        recorded = text.str();
    }
    // The mask is in hexadecimal, with signal n at bit n-1. Had the three blocked signals (1, 2
    // and 15) been inherited, the line would end in 4003.
    EXPECT_EQ(recorded, "SigBlk:\t0000000000000000\n");
}

} // namespace
