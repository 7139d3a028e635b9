// The real player on a virtual display, killed once its window shows, with reports allowed: the next start keeps one
// internal-error record of the killed run in the local outbox, though the network cannot be reached, and
// `virelo-cli outbox` shows it; a start after a clean close adds none. Skipped when Xvfb or xdotool is missing.
#include "app/browser/VRLSongListViewController.h"
#include "app/main/VRLAppDelegate.h"
#include "app/services/VRLCloudReporter.h"
#include "platform/foundation/PropertyValue.h"

#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/WindowWait.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using platform::PropertyValue;

// Only the runs with the command-line player use these.
#if defined(VIRELO_CLI_PATH)
/// The records of one kind among the lines `virelo-cli outbox` printed.
std::vector<PropertyValue> printedRecords(const std::string& printed, const std::string& kind)
{
    std::vector<PropertyValue> records;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        std::optional<PropertyValue> record = PropertyValue::fromJson(line);
        EXPECT_TRUE(record.has_value()) << line;
        if (!record)
            continue;
        const PropertyValue* recordKind = record->find("kind");
        if (recordKind != nullptr && recordKind->stringIf() != nullptr && *recordKind->stringIf() == kind)
            records.push_back(std::move(*record));
    }
    return records;
}

/// The text or the number of a record's field, as JSON.
std::string fieldOf(const PropertyValue& record, const std::string& key)
{
    const PropertyValue* fields = record.find("fields");
    const PropertyValue* value = fields != nullptr ? fields->find(key) : nullptr;
    return value != nullptr ? value->toJson() : std::string("(none)");
}
#endif

} // namespace

TEST(UncleanExitRecord, AKilledRunIsRecordedOnceAtTheNextStart)
{
#if !defined(VIRELO_CLI_PATH)
    GTEST_SKIP() << "the command-line player is not built";
#else
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    testsupport::XdgSandbox sandbox;
    // Reports allowed; the tutorial was seen, so the window shows the library at once.
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    std::ofstream(defaults) << PropertyValue(
                                   PropertyValue::Dictionary{{VRLSongListViewController::tutorialDisplayedKey, true},
                                                             {VRLCloudReporter::enableAnalyticsKey, true}})
                                   .toJson();
    const fs::path marker = VRLAppDelegate::crashMarkerPath();
    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt",
                   afterKill = sandbox.root() / "after-kill.txt", afterClose = sandbox.root() / "after-close.txt";

    // start: the player, its window shown. gone: no window of a player left on the display.
    std::string s = "R='" + report.string() + "'\nM='" + marker.string() + "'\n" VIRELO_WAITWIN_FUNCTION;
    s += "start() {\n"
         "  '" VIRELO_APP_PATH "' 2>> '" +
         err.string() +
         "' &\n"
         "  P=$!\n"
         "  waitwin '^Virelo$' > /dev/null || { kill $P; exit 3; }\n"
         "}\n"
         "gone() {\n"
         "  i=0\n"
         "  while xdotool search --onlyvisible --name '^Virelo$' > /dev/null 2>&1; do\n"
         "    i=$((i+1)); [ $i -gt 150 ] && exit 4; sleep 0.2\n"
         "  done\n"
         "}\n";
    // The first run dies without a word while it runs (its marker there).
    s += "start\n[ -e \"$M\" ] && echo 'MARKED yes' >> $R\nkill -KILL $P\nwait $P\necho \"KILLED $?\" >> $R\ngone\n";
    // The next start, then closed; what the outbox holds then.
    s += "start\nkill -TERM $P\nwait $P\necho \"CLOSED $?\" >> $R\ngone\n";
    s += "'" VIRELO_CLI_PATH "' outbox > '" + afterKill.string() + "'\n";
    // A start after that clean close, closed too.
    s += "start\nkill -TERM $P\nwait $P\necho \"CLOSED_AGAIN $?\" >> $R\ngone\n";
    s += "'" VIRELO_CLI_PATH "' outbox > '" + afterClose.string() + "'\n";

    const fs::path script = sandbox.root() / "run.sh";
    ASSERT_TRUE(testsupport::writeFile(script, s.data(), s.size()));
    const int status = testsupport::runCommand("timeout 150 " + testsupport::virtualDisplayCommand() + " sh '" +
                                               script.string() + "' > /dev/null 2>&1");
    const std::string context = testsupport::readTextFile(report) + "\nerrors:\n" + testsupport::readTextFile(err);
    ASSERT_EQ(status, 0) << context;
    auto lines = testsupport::readKeyValueLines(report);
    ASSERT_EQ(lines["MARKED"], "yes") << context;
    ASSERT_EQ(lines["KILLED"], std::to_string(128 + SIGKILL)) << context;
    EXPECT_EQ(lines["CLOSED"], std::to_string(128 + SIGTERM)) << context;
    EXPECT_EQ(lines["CLOSED_AGAIN"], std::to_string(128 + SIGTERM)) << context;

    // One internal-error record of the killed run.
    const std::string printedAfterKill = testsupport::readTextFile(afterKill);
    const std::vector<PropertyValue> errors = printedRecords(printedAfterKill, "Error");
    ASSERT_EQ(errors.size(), 1u) << printedAfterKill << context;
    EXPECT_EQ(fieldOf(errors[0], "name"), "\"" + std::string(VRLAppDelegate::uncleanExitErrorName) + "\"");
    EXPECT_EQ(fieldOf(errors[0], "code"), "0");
    EXPECT_EQ(fieldOf(errors[0], "version"), "\"" + VRLCloudReporter::versionString() + "\"");
    EXPECT_GT(fieldOf(errors[0], "installationId").size(), 2u) << printedAfterKill;
    // The start after the clean close recorded nothing more: the same one record.
    const std::string printedAfterClose = testsupport::readTextFile(afterClose);
    const std::vector<PropertyValue> errorsLater = printedRecords(printedAfterClose, "Error");
    ASSERT_EQ(errorsLater.size(), 1u) << printedAfterClose << context;
    EXPECT_EQ(errorsLater[0].toJson(), errors[0].toJson());
#endif
}
