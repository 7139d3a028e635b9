// The equaliser page: the table built from the player's reply, the request each row sends, and the events it
// follows.
#include "watch/EQInterfaceController.h"
#include "platform/watchkit/WKDarwinNotificationCenter.h"
#include "tests/support/ParamName.h"
#include "tests/watch/WatchRemoteTestSupport.h"
#include "watch/PresetEQTableCell.h"
#include "watch/PresetEQTableHeader.h"

#include <gtest/gtest.h>

namespace
{

using namespace watchremotetest;
using watchkit::WKDarwinNotificationCenter;

const std::string kEQPrefix = "org.virelo.player.EQ.";

PropertyValue names(const std::vector<std::string>& list)
{
    PropertyValue::Array array;
    for (const std::string& name : list)
        array.emplace_back(name);
    return PropertyValue(array);
}

Dictionary presetReply(const std::vector<std::string>& user, const std::vector<std::string>& factory, bool on,
                       bool enabled)
{
    return {{"userPresetEQNames", names(user)},
            {"presetEQNames", names(factory)},
            {"EQSwitch", PropertyValue(on)},
            {"EQSwitchEnabled", PropertyValue(enabled)}};
}

const std::vector<std::string> kFactory = {"Bass Booster", "Bass Reducer", "Flat"};

class EQInterfaceControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { page.awakeWithContext({}); }

    void activateWith(const Dictionary& reply)
    {
        page.willActivate();
        ASSERT_EQ(parent.commands().back(), "retrievePresetEQNameList");
        parent.reply(reply);
    }

    /// Each row as the table shows it: "H:<text>" for a header, "C:<text>" for a cell.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> shown;
        for (int64_t i = 0; i < page.eqTable->numberOfRows(); ++i) {
            watchkit::WKRowController* row = page.eqTable->rowControllerAtIndex(i);
            if (auto* header = dynamic_cast<PresetEQTableHeader*>(row))
                shown.push_back("H:" + header->sectionLabel->text());
            else if (auto* cell = dynamic_cast<PresetEQTableCell*>(row))
                shown.push_back("C:" + cell->nameLabel->text());
            else
                shown.push_back("?");
        }
        return shown;
    }

    RecordingParent parent;
    EQInterfaceController page;
};

struct LayoutCase {
    const char* name;
    std::vector<std::string> user;
    bool on;
    bool enabled;
    std::vector<std::string> expected;
};

class EQInterfaceControllerLayoutTest : public EQInterfaceControllerTest,
                                        public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(EQInterfaceControllerLayoutTest, TheTableFollowsTheReply)
{
    const LayoutCase& c = GetParam();
    activateWith(presetReply(c.user, kFactory, c.on, c.enabled));
    EXPECT_EQ(rows(), c.expected);
    for (int64_t i = 0; i < page.eqTable->numberOfRows(); ++i) {
        const bool header = c.expected[static_cast<size_t>(i)].starts_with("H:");
        EXPECT_EQ(page.eqTable->rowTypeAtIndex(i), header ? "PresetEQTableHeader" : "PresetEQTableCell") << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, EQInterfaceControllerLayoutTest,
                         ::testing::Values(LayoutCase{"SwitchOnWithUserPresets",
                                                      {"Mine", "Live"},
                                                      true,
                                                      true,
                                                      {"H:EQ Switch", "C:On", "H:User Presets", "C:Mine", "C:Live",
                                                       "H:Presets", "C:Bass Booster", "C:Bass Reducer", "C:Flat"}},
                                           LayoutCase{"SwitchOff",
                                                      {"Mine"},
                                                      false,
                                                      true,
                                                      {"H:EQ Switch", "C:Off", "H:User Presets", "C:Mine", "H:Presets",
                                                       "C:Bass Booster", "C:Bass Reducer", "C:Flat"}},
                                           LayoutCase{"SwitchNotEnabled",
                                                      {"Mine"},
                                                      true,
                                                      false,
                                                      {"H:User Presets", "C:Mine", "H:Presets", "C:Bass Booster",
                                                       "C:Bass Reducer", "C:Flat"}},
                                           LayoutCase{"NoUserPresets",
                                                      {},
                                                      false,
                                                      false,
                                                      {"H:User Presets", "H:Presets", "C:Bass Booster",
                                                       "C:Bass Reducer", "C:Flat"}}),
                         testsupport::byName);

struct RowCase {
    const char* name;
    bool withSwitch;
    int64_t row;
    const char* command; // "" when nothing is sent
    int64_t index;       // the "index" argument, when the command has one
};

class EQInterfaceControllerRowTest : public EQInterfaceControllerTest, public ::testing::WithParamInterface<RowCase>
{
};

// Two user presets and three factory presets, with and without the switch rows.
TEST_P(EQInterfaceControllerRowTest, ATapSendsTheRequestOfItsRow)
{
    const RowCase& c = GetParam();
    activateWith(presetReply({"Mine", "Live"}, kFactory, true, c.withSwitch));
    parent.sent.clear();
    page.eqTable->selectRow(c.row); // as a tap on the row
    page.didSelectPresetEQRowAtIndex(c.row);
    if (std::string(c.command).empty()) {
        EXPECT_TRUE(parent.sent.empty());
        return;
    }
    ASSERT_EQ(parent.sent.size(), c.row < page.eqTable->numberOfRows() ? 2u : 1u);
    Dictionary expected = {{"command", PropertyValue(c.command)}};
    if (std::string(c.command) == "setEQSwitch")
        expected["value"] = PropertyValue(false);
    else
        expected["index"] = PropertyValue(c.index);
    for (const RecordingParent::Sent& sent : parent.sent)
        EXPECT_EQ(sent.request, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EQInterfaceControllerRowTest,
    ::testing::Values(
        RowCase{"Switch0Header", true, 0, "", 0}, RowCase{"Switch1Toggle", true, 1, "setEQSwitch", 0},
        RowCase{"Switch2Header", true, 2, "", 0}, RowCase{"Switch3User0", true, 3, "selectUserPresetEQ", 0},
        RowCase{"Switch4User1", true, 4, "selectUserPresetEQ", 1}, RowCase{"Switch5Header", true, 5, "", 0},
        RowCase{"Switch6Factory0", true, 6, "selectPresetEQ", 0},
        RowCase{"Switch7Factory1", true, 7, "selectPresetEQ", 1},
        RowCase{"Switch8Factory2", true, 8, "selectPresetEQ", 2}, RowCase{"Switch9Beyond", true, 9, "", 0},
        RowCase{"SwitchNegative", true, -1, "", 0}, RowCase{"Plain0Header", false, 0, "", 0},
        RowCase{"Plain1User0", false, 1, "selectUserPresetEQ", 0},
        RowCase{"Plain2User1", false, 2, "selectUserPresetEQ", 1}, RowCase{"Plain3Header", false, 3, "", 0},
        RowCase{"Plain4Factory0", false, 4, "selectPresetEQ", 0},
        RowCase{"Plain5Factory1", false, 5, "selectPresetEQ", 1},
        RowCase{"Plain6Factory2", false, 6, "selectPresetEQ", 2}, RowCase{"Plain7Beyond", false, 7, "", 0},
        RowCase{"Plain8Beyond", false, 8, "", 0}),
    testsupport::byName);

TEST_F(EQInterfaceControllerTest, TheSwitchRowSendsTheOppositeAndChangesOnlyAfterTheEvent)
{
    activateWith(presetReply({}, kFactory, true, true));
    page.eqTable->selectRow(1);
    ASSERT_EQ(parent.sent.back().request,
              (Dictionary{{"command", PropertyValue("setEQSwitch")}, {"value", PropertyValue(false)}}));
    parent.reply({});
    EXPECT_EQ(rows()[1], "C:On") << "the page does not change its rows itself";
    WKDarwinNotificationCenter::darwinNotifyCenter().postNotification(kEQPrefix + "eqSwitchChanged");
    ASSERT_EQ(parent.commands().back(), "retrievePresetEQNameList");
    parent.reply(presetReply({}, kFactory, false, true));
    EXPECT_EQ(rows()[1], "C:Off");
    page.eqTable->selectRow(1);
    EXPECT_EQ(parent.sent.back().request.at("value"), PropertyValue(true));
}

TEST_F(EQInterfaceControllerTest, ActivationObservesTwoNamesAndDeactivationDropsTheLists)
{
    activateWith(presetReply({"Mine"}, kFactory, true, true));
    EXPECT_EQ(WKDarwinNotificationCenter::darwinNotifyCenter().observedNames(&page),
              (std::vector<std::string>{kEQPrefix + "presetListChanged", kEQPrefix + "eqSwitchChanged"}));
    page.didDeactivate();
    EXPECT_FALSE(page.userPresets.has_value());
    EXPECT_FALSE(page.presets.has_value());
    EXPECT_TRUE(page.eqSwitch) << "the flags keep their values until the next reply";
    EXPECT_TRUE(page.enableEQSwitch);
    EXPECT_TRUE(WKDarwinNotificationCenter::darwinNotifyCenter().observedNames(&page).empty());
    const size_t sent = parent.sent.size();
    WKDarwinNotificationCenter::darwinNotifyCenter().postNotification(kEQPrefix + "presetListChanged");
    EXPECT_EQ(parent.sent.size(), sent);
}

struct EQEventCase {
    const char* name;
    std::string notification;
    bool reloads;
};

class EQInterfaceControllerEventTest : public EQInterfaceControllerTest,
                                       public ::testing::WithParamInterface<EQEventCase>
{
};

TEST_P(EQInterfaceControllerEventTest, OnlyTheEqualizerEventsOfThisApplicationReload)
{
    page.notificationHandler(GetParam().notification);
    EXPECT_EQ(parent.sent.size(), GetParam().reloads ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Names, EQInterfaceControllerEventTest,
                         ::testing::Values(EQEventCase{"PresetList", kEQPrefix + "presetListChanged", true},
                                           EQEventCase{"Switch", kEQPrefix + "eqSwitchChanged", true},
                                           EQEventCase{"PlayerCategory", "org.virelo.player.Player.eqSwitchChanged",
                                                       false},
                                           EQEventCase{"OtherApplication", "com.example.EQ.eqSwitchChanged", false},
                                           EQEventCase{"Unknown", kEQPrefix + "presetsExploded", false},
                                           EQEventCase{"PrefixAlone", kEQPrefix, false}),
                         testsupport::byName);

TEST_F(EQInterfaceControllerTest, AFailedRequestLeavesTheTable)
{
    activateWith(presetReply({"Mine"}, kFactory, true, true));
    const std::vector<std::string> before = rows();
    page.loadTable();
    parent.fail("timeout");
    EXPECT_EQ(rows(), before);
}

TEST_F(EQInterfaceControllerTest, ValuesOfTheWrongTypeCountAsAbsent)
{
    activateWith({{"userPresetEQNames", PropertyValue(PropertyValue::Array{PropertyValue("Mine"), PropertyValue(7)})},
                  {"presetEQNames", PropertyValue("Flat")},
                  {"EQSwitch", PropertyValue(1)},
                  {"EQSwitchEnabled", PropertyValue("YES")}});
    EXPECT_FALSE(page.userPresets.has_value());
    EXPECT_FALSE(page.presets.has_value());
    EXPECT_FALSE(page.enableEQSwitch);
    EXPECT_EQ(rows(), (std::vector<std::string>{"H:User Presets", "H:Presets"}));
    // Rows beyond the lists send nothing.
    parent.sent.clear();
    for (int64_t row = -2; row < 6; ++row)
        page.didSelectPresetEQRowAtIndex(row);
    EXPECT_TRUE(parent.sent.empty());
}

TEST_F(EQInterfaceControllerTest, ANullReplyGivesAnEmptyTable)
{
    page.willActivate();
    parent.sent.back().reply(nullptr, "");
    EXPECT_EQ(rows(), (std::vector<std::string>{"H:User Presets", "H:Presets"}));
}

} // namespace
