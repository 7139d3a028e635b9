#pragma once
// The store-rating prompt's stand-in: counts launches and foreground entries as uses, remembers the first use,
// and asks the user once the product has been in use long enough; "Rate" opens the review address. Its state
// lives in the user defaults under "RatingPrompt:" keys; the asking itself is the presenter's (an alert).
#include "platform/foundation/UserDefaults.h"

#include <chrono>
#include <functional>
#include <string>

class RatingPrompt
{
public:
    enum class Answer { rate, remindLater, decline };

    struct Settings {
        std::string reviewAddress;  ///< http(s) address of the review page; empty: never prompt
        double daysUntilPrompt = 5; ///< days since the first use
        int usesUntilPrompt = 10;   ///< launches and foreground entries
        int significantEventsUntilPrompt = 1;
        double daysBeforeReminding = 1; ///< after "remind me later"
    };

    /// Asks the user and hands the answer to the callback (on the main thread).
    using Presenter = std::function<void(std::function<void(Answer)> answer)>;
    /// Opens an address (the application's openURL).
    using Opener = std::function<void(const std::string& address)>;
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    RatingPrompt(
        platform::UserDefaults& defaults, Settings settings, Presenter presenter, Opener opener,
        Clock clock = [] { return std::chrono::system_clock::now(); });

    /// The application launched: counts a use and prompts when the conditions are met and prompting is allowed.
    void appLaunched(bool canPrompt);
    /// The application came back to the foreground: the same.
    void appEnteredForeground(bool canPrompt);
    /// Something the user values happened.
    void userDidSignificantEvent(bool canPrompt);

    /// True when the user would be asked now: not yet rated or declined, in use for the days, and either used
    /// often enough or after enough significant events, and past the reminder's wait.
    bool conditionsMet() const;

private:
    void countUse();
    void promptIfAllowed(bool canPrompt);
    double daysSince(const std::string& key) const;

    platform::UserDefaults& defaults;
    const Settings settings;
    Presenter presenter;
    Opener opener;
    Clock clock;
    bool asking = false;
};
