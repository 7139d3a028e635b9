/*
 * Each launch, foreground entry or significant event first updates a counter in the user defaults
 * and then tries to prompt. The prompt appears only if the caller allows it, no question is open
 * and the stored state passes conditionsMet. The answer is written back to the same defaults,
 * where it decides later attempts.
 */
#include "platform/services/RatingPrompt.h"

namespace
{

constexpr const char* kFirstUse = "RatingPrompt:FirstUse";
constexpr const char* kUses = "RatingPrompt:Uses";
constexpr const char* kEvents = "RatingPrompt:SignificantEvents";
constexpr const char* kRated = "RatingPrompt:Rated";
constexpr const char* kDeclined = "RatingPrompt:Declined";
constexpr const char* kReminder = "RatingPrompt:ReminderRequested";

double secondsOf(std::chrono::system_clock::time_point t)
{
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

} // namespace

RatingPrompt::RatingPrompt(platform::UserDefaults& defaults_, Settings settings_, Presenter presenter_, Opener opener_,
                           Clock clock_)
    : defaults(defaults_), settings(std::move(settings_)), presenter(std::move(presenter_)), opener(std::move(opener_)),
      clock(std::move(clock_))
{
}

void RatingPrompt::appLaunched(bool canPrompt)
{
    countUse();
    promptIfAllowed(canPrompt);
}

void RatingPrompt::appEnteredForeground(bool canPrompt)
{
    countUse();
    promptIfAllowed(canPrompt);
}

void RatingPrompt::userDidSignificantEvent(bool canPrompt)
{
    defaults.setInteger(defaults.integerForKey(kEvents) + 1, kEvents);
    promptIfAllowed(canPrompt);
}

void RatingPrompt::countUse()
{
    // Written once only; overwriting it at each use would restart the count of days.
    if (!defaults.objectForKey(kFirstUse))
        defaults.setDouble(secondsOf(clock()), kFirstUse);
    defaults.setInteger(defaults.integerForKey(kUses) + 1, kUses);
}

double RatingPrompt::daysSince(const std::string& key) const
{
    // 86400 is the number of seconds in a day: 432000 seconds give 5.0, which just meets a
    // five-day wait.
    return (secondsOf(clock()) - defaults.doubleForKey(key)) / 86400.0;
}

bool RatingPrompt::conditionsMet() const
{
    if (settings.reviewAddress.empty() || defaults.boolForKey(kRated) || defaults.boolForKey(kDeclined))
        return false;
    if (!defaults.objectForKey(kFirstUse) || daysSince(kFirstUse) < settings.daysUntilPrompt)
        return false;
    // Either count is enough. With the default limits of 10 uses and 1 event, 3 uses and 1 event
    // pass, while 9 uses and no event do not.
    if (defaults.integerForKey(kUses) < settings.usesUntilPrompt &&
        defaults.integerForKey(kEvents) < settings.significantEventsUntilPrompt)
        return false;
    return !defaults.objectForKey(kReminder) || daysSince(kReminder) >= settings.daysBeforeReminding;
}

void RatingPrompt::promptIfAllowed(bool canPrompt)
{
    if (!canPrompt || asking || !presenter || !conditionsMet())
        return;
    // Set before the presenter runs, because it may answer at once and the callback clears the
    // flag. Until an answer comes, further attempts are turned away.
    asking = true;
    // The callback refers to this object, so the prompt must outlive an answer that is still to
    // come.
    presenter([this](Answer answer) {
        asking = false;
        switch (answer) {
        case Answer::rate:
            defaults.setBool(true, kRated);
            if (opener)
                opener(settings.reviewAddress);
            break;
        case Answer::remindLater:
            // Each postponement overwrites the time, so the wait starts over.
            defaults.setDouble(secondsOf(clock()), kReminder);
            break;
        case Answer::decline:
            defaults.setBool(true, kDeclined);
            break;
        }
    });
}
