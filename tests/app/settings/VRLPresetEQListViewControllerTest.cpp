// The preset list's rows on a model of its own: the two sections and their headers, the rows read anew at each
// query, the creation row's style on a reused row, deleting only user presets, and what a tap reports.
#include "app/settings/VRLPresetEQListViewController.h"

#include "app/services/VRLEQManager.h"

#include "platform/foundation/UserDefaults.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

class NoHost : public VRLEQHostControl
{
public:
    bool isEQBypassed() override { return false; }
    float getEQMasterGain() override { return 0; }
    void setEQMasterGain(float) override {}
    float getEQBandGain(int) override { return 0; }
    void setEQBandGain(float, int) override {}
};

class Choices : public VRLPresetEQListViewControllerDelegate
{
public:
    void eqPresetDidSelect(VRLPresetEQListViewController&, const VRL10BandEQParameter& parameter) override
    {
        log.push_back("preset " + parameter.name());
        chosen.push_back(parameter);
    }
    void createEqPresetDidSelect(VRLPresetEQListViewController&) override { log.push_back("create"); }
    std::vector<std::string> log;
    std::vector<VRL10BandEQParameter> chosen;
};

class PresetList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model = std::make_unique<VRLEQManager>(std::make_shared<NoHost>(), platform::UserDefaults::standard(),
                                               sandbox.root() / "user_preset_eq.dat");
        list = std::make_shared<VRLPresetEQListViewController>(model.get());
        list->setDelegate(&choices);
    }
    void addUserPreset(const std::string& name, float band0)
    {
        model->setEQGain(band0, 0);
        model->setCurrentSettingName(name);
        model->addUserPresetFromCurrentSetting();
    }
    std::string rowText(int section, int row) const
    {
        VRLPresetEQCellContent cell;
        list->setupCell(cell, section, row);
        return cell.text;
    }

    testsupport::XdgSandbox sandbox;
    std::unique_ptr<VRLEQManager> model;
    std::shared_ptr<VRLPresetEQListViewController> list;
    Choices choices;
};

TEST_F(PresetList, WithoutUserPresetsOnlyTheCreationRowAndTheFactoryPresets)
{
    EXPECT_EQ(list->title(), "EQ Presets");
    EXPECT_EQ(list->numberOfSections(), 2);
    EXPECT_EQ(list->numberOfRowsInSection(0), 1);
    EXPECT_EQ(list->titleForHeaderInSection(0), "User Presets");
    EXPECT_EQ(list->titleForHeaderInSection(1), "Presets");
    EXPECT_EQ(list->titleForHeaderInSection(2), "");
    EXPECT_EQ(list->numberOfRowsInSection(2), 0);
    EXPECT_EQ(list->heightForHeaderInSection(0), 28);
    VRLPresetEQCellContent cell;
    list->setupCell(cell, 0, 0);
    EXPECT_EQ(cell.text, "Create User Preset...");
    EXPECT_TRUE(cell.bold);
    EXPECT_TRUE(cell.centred);
    const std::vector<std::string> factory = {"Bass Booster",   "Bass Reducer",  "Flat",         "Treble Booster",
                                              "Treble Reducer", "Small Speaker", "Vocal Booster"};
    ASSERT_EQ(list->numberOfRowsInSection(1), 7);
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(rowText(1, row), factory[static_cast<size_t>(row)]);
}

TEST_F(PresetList, UserPresetsInTheOrderAddedEvenEmptyOrTwiceNamed)
{
    addUserPreset("Live", 3);
    addUserPreset("", 4);
    addUserPreset("Live", 5);
    ASSERT_EQ(list->numberOfRowsInSection(0), 4);
    EXPECT_EQ(rowText(0, 0), "Live");
    EXPECT_EQ(rowText(0, 1), "");
    EXPECT_EQ(rowText(0, 2), "Live");
    EXPECT_EQ(rowText(0, 3), "Create User Preset...");
    list->didSelectRow(0, 1);
    list->didSelectRow(0, 2);
    list->didSelectRow(0, 3);
    list->didSelectRow(1, 2);
    EXPECT_EQ(choices.log, (std::vector<std::string>{"preset ", "preset Live", "create", "preset Flat"}));
    EXPECT_EQ(choices.chosen[1].retrieveEQGain(0), 5.0f) << "the second of the two";
}

TEST_F(PresetList, ReusedCreationRowShowsAPresetInThePlainStyle)
{
    addUserPreset("Mine", 1);
    VRLPresetEQCellContent cell;
    list->setupCell(cell, 0, 1);
    ASSERT_TRUE(cell.bold);
    list->setupCell(cell, 0, 0);
    EXPECT_EQ(cell.text, "Mine");
    EXPECT_FALSE(cell.bold);
    EXPECT_FALSE(cell.centred);
    // A row of section 1 beyond the presets keeps what it showed, in the plain style.
    list->setupCell(cell, 1, 7);
    EXPECT_EQ(cell.text, "Mine");
    EXPECT_FALSE(cell.bold);
    list->didSelectRow(1, 7);
    EXPECT_TRUE(choices.log.empty()) << "selects nothing";
}

TEST_F(PresetList, OnlyUserPresetsCanBeDeleted)
{
    addUserPreset("One", 1);
    addUserPreset("Two", 2);
    EXPECT_EQ(list->editingStyleForRow(0, 0), VRLPresetEQEditingStyleDelete);
    EXPECT_EQ(list->editingStyleForRow(0, 1), VRLPresetEQEditingStyleDelete);
    EXPECT_EQ(list->editingStyleForRow(0, 2), VRLPresetEQEditingStyleNone) << "the creation row";
    EXPECT_EQ(list->editingStyleForRow(1, 0), VRLPresetEQEditingStyleNone) << "factory presets";
    EXPECT_FALSE(list->commitDeleteForRow(1, 0));
    EXPECT_FALSE(list->commitDeleteForRow(0, 2));
    EXPECT_EQ(model->userPresets().size(), 2u);
    EXPECT_TRUE(list->commitDeleteForRow(0, 0));
    EXPECT_EQ(rowText(0, 0), "Two");
    EXPECT_TRUE(list->commitDeleteForRow(0, 0));
    EXPECT_EQ(list->numberOfRowsInSection(0), 1);
    EXPECT_EQ(rowText(0, 0), "Create User Preset...") << "the creation row is first again";
    EXPECT_FALSE(list->commitDeleteForRow(0, 0));
}

TEST_F(PresetList, RowsFollowChangesMadeElsewhereAtTheNextQuery)
{
    EXPECT_EQ(list->numberOfRowsInSection(0), 1);
    addUserPreset("Later", 2);
    EXPECT_EQ(list->numberOfRowsInSection(0), 2);
    EXPECT_EQ(rowText(0, 0), "Later");
    model->removeUserPresetAtIndex(0);
    list->didSelectRow(0, 0); // the row that showed "Later" is now the creation row
    EXPECT_EQ(choices.log, std::vector<std::string>{"create"});
}

} // namespace
