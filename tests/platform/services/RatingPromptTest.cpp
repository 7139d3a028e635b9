// The rating prompt asks once the product has been used for the days and often enough, never twice at once,
// and never again after a rating or a "no".
#include "platform/services/RatingPrompt.h"
#include "platform/services/CrashMarker.h"

#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{

// Drives a prompt with a clock moved by hand and with callbacks that only record, so days pass at
// once and no dialog or browser is involved.
class RatingPromptTest : public ::testing::Test
{
protected:
    // The closures capture the fixture, so the prompt must not outlive it. The ask callback parks
    // the answer function instead of calling it, which keeps the question open until answer() is
    // used.
    RatingPrompt make(std::string address = "https://example.org/review")
    {
        RatingPrompt::Settings settings;
        settings.reviewAddress = std::move(address);
        return RatingPrompt(
            defaults, settings,
            [this](std::function<void(RatingPrompt::Answer)> answer) {
                ++asked;
                pending = std::move(answer);
            },
            [this](const std::string& address) { opened.push_back(address); }, [this] { return now; });
    }
    void answer(RatingPrompt::Answer a)
    {
        ASSERT_TRUE(pending);
        // The function is moved out and the member cleared before the call, so a new question
        // raised from inside it could store its own function without being wiped afterwards.
        auto call = std::move(pending);
        pending = nullptr;
        call(a);
    }

    testsupport::XdgSandbox xdg;
    // Declared after xdg, so the sandbox is already set up when standard() is called here.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(1'700'000'000s);
    int asked = 0;
    std::function<void(RatingPrompt::Answer)> pending;
    std::vector<std::string> opened;
};

} // namespace

TEST_F(RatingPromptTest, AsksAfterFiveDaysAndTenUsesThenOpensTheReviewAddressOnRate)
{
    RatingPrompt prompt = make();
    // Nine launches plus the foreground entry below make ten uses. That entry counts as a use even
    // though prompting is not allowed on it.
    for (int i = 0; i < 9; ++i)
        prompt.appLaunched(true);
    now += 5 * 24h;
    prompt.appEnteredForeground(false);
    EXPECT_EQ(asked, 0) << "ten uses and five days, but prompting was not allowed";
    prompt.appEnteredForeground(true);
    EXPECT_EQ(asked, 1);
    prompt.appEnteredForeground(true);
    EXPECT_EQ(asked, 1) << "never asks while a question is open";
    answer(RatingPrompt::Answer::rate);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/review"});
    // Time and uses are far past their thresholds here, so only the stored rating holds the
    // question back.
    now += 100 * 24h;
    prompt.appLaunched(true);
    EXPECT_EQ(asked, 1) << "a rated product never asks again";
}

TEST_F(RatingPromptTest, TooEarlyDoesNotAsk)
{
    RatingPrompt prompt = make();
    for (int i = 0; i < 20; ++i)
        prompt.appLaunched(true);
    // 119 hours, one short of the 120 that make five days, with 21 uses so that only the time is
    // lacking.
    now += 4 * 24h + 23h;
    prompt.appLaunched(true);
    EXPECT_EQ(asked, 0) << "not five days yet";
}

TEST_F(RatingPromptTest, FewUsesDoNotAskButOneSignificantEventCountsAsEnough)
{
    RatingPrompt fresh = make();
    fresh.appLaunched(true);
    now += 6 * 24h;
    fresh.appLaunched(true);
    EXPECT_EQ(asked, 0) << "two uses only";
    // Only two launches have been counted, so this event stands in for the missing uses; the five
    // days had already passed.
    fresh.userDidSignificantEvent(true);
    EXPECT_EQ(asked, 1);
}

TEST_F(RatingPromptTest, RemindLaterWaitsADayAndNoMeansNever)
{
    RatingPrompt prompt = make();
    for (int i = 0; i < 10; ++i)
        prompt.appLaunched(true);
    now += 5 * 24h;
    prompt.appLaunched(true);
    answer(RatingPrompt::Answer::remindLater);
    now += 23h;
    prompt.appEnteredForeground(true);
    EXPECT_EQ(asked, 1);
    // 23 h and 1 h add up to exactly one day, so the reminder is due at the limit and not only
    // after it.
    now += 1h;
    prompt.appEnteredForeground(true);
    EXPECT_EQ(asked, 2);
    answer(RatingPrompt::Answer::decline);
    now += 365 * 24h;
    prompt.appLaunched(true);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(opened.empty());
}

TEST_F(RatingPromptTest, WithoutAReviewAddressItNeverAsks)
{
    RatingPrompt prompt = make("");
    for (int i = 0; i < 30; ++i)
        prompt.appLaunched(true);
    // 31 launches and 30 days pass both thresholds, so neither can explain the missing question.
    now += 30 * 24h;
    prompt.appLaunched(true);
    EXPECT_EQ(asked, 0);
}

TEST(CrashMarkerTest, OnlyARunThatDidNotEndCleanlyIsNoticedAtTheNextLaunch)
{
    testsupport::XdgSandbox xdg;
    const auto marker = xdg.dataHome() / "virelo" / "running";
    // beginRun looks for a marker left behind before it sets its own. The second call below leaves
    // one in place, so the third, standing for the next launch, returns true and passes back the
    // old text.
    std::string previous;
    EXPECT_FALSE(CrashMarker::beginRun(marker, &previous)) << "first launch ever";
    CrashMarker::endRun(marker);
    EXPECT_FALSE(CrashMarker::beginRun(marker, &previous)) << "the last run ended cleanly";
    // This run is killed: no endRun.
    EXPECT_TRUE(CrashMarker::beginRun(marker, &previous));
    // rfind with position 0 is a prefix test: the text must begin with "pid ".
    EXPECT_EQ(previous.rfind("pid ", 0), 0u) << previous;
    CrashMarker::endRun(marker);
    EXPECT_FALSE(std::filesystem::exists(marker));
}
