/*
 * Keeps one table of equaliser rows in step with the player and turns taps on them into requests
 * to the parent application. Activation and the observed notifications both lead to loadTable; its
 * reply goes to applyPresetList, which stores the values and has setupTable lay out the rows. A
 * tap takes the way back: requestForRow works out from those stored values what the row number
 * stands for. The row order in setupTable and the arithmetic in requestForRow must therefore
 * change together.
 */
#include "watch/EQInterfaceController.h"

#include "platform/watchkit/WKDarwinNotificationCenter.h"
#include "watch/PresetEQTableCell.h"
#include "watch/PresetEQTableHeader.h"

using platform::PropertyValue;
using namespace watchkit;

namespace
{

// Suffixes that follow ndcPrefix in the notification names. registerCallback walks the array, but
// notificationHandler compares with entries 0 and 1 by index, so a further entry needs a change
// there too.
constexpr const char* kEqEvents[] = {"presetListChanged", "eqSwitchChanged"};

/// An array of strings; nullopt for anything else (also an array holding another type).
std::optional<std::vector<std::string>> stringList(const WKInterfaceController::Dictionary& reply, const char* key)
{
    const auto found = reply.find(key);
    if (found == reply.end())
        return std::nullopt;
    const PropertyValue::Array* array = found->second.arrayIf();
    if (array == nullptr)
        return std::nullopt;
    std::vector<std::string> names;
    names.reserve(array->size());
    for (const PropertyValue& item : *array) {
        const std::string* name = item.stringIf();
        // One wrong item rejects the whole list. Skipping it would shift the later names, and a
        // row's position is the index sent to the player.
        if (name == nullptr)
            return std::nullopt;
        names.push_back(*name);
    }
    return names;
}

// A missing key or another type reads as false, so a reply without EQSwitchEnabled gives a table
// without the switch row.
bool boolOrNo(const WKInterfaceController::Dictionary& reply, const char* key)
{
    const auto found = reply.find(key);
    const bool* value = found != reply.end() ? found->second.boolIf() : nullptr;
    return value != nullptr && *value;
}

// An absent list counts as 0, like an empty one. The result is signed because requestForRow
// subtracts it and may go below zero.
int64_t countOf(const std::optional<std::vector<std::string>>& list)
{
    return list ? static_cast<int64_t>(list->size()) : 0;
}

} // namespace

EQInterfaceController::EQInterfaceController()
{
    WKInterfaceGroup& page = interfaceGroup();
    page.addAndMakeVisible(tableObject);
    tableObject.setBounds(page.getLocalBounds().reduced(4, 0).withTrimmedTop(4).withTrimmedBottom(12));
    // setupTable asks for rows by these identifiers and casts the controllers it gets back to
    // these classes, so identifier and class must stay paired.
    tableObject.registerRowType(PresetEQTableHeader::kRowType, [] { return std::make_unique<PresetEQTableHeader>(); });
    tableObject.registerRowType(PresetEQTableCell::kRowType, [] { return std::make_unique<PresetEQTableCell>(); });
    connectTable(tableObject);
    eqTable = &tableObject;
}

EQInterfaceController::~EQInterfaceController()
{
    // The observers' callbacks capture this, so they must be gone before the object is, even if
    // the page is destroyed while still active.
    unregisterCallback();
}

void EQInterfaceController::awakeWithContext(const PropertyValue& context)
{
    WKInterfaceController::awakeWithContext(context);
}

void EQInterfaceController::willActivate()
{
    WKInterfaceController::willActivate();
    // Observing starts before the first request, so a change announced while that request is under
    // way still causes a reload.
    registerCallback();
    loadTable();
}

void EQInterfaceController::didDeactivate()
{
    WKInterfaceController::didDeactivate();
    // The switch flags and the rows on display stay as they are. With both lists gone,
    // requestForRow finds no preset for a tap until the next reply.
    userPresets.reset();
    presets.reset();
    unregisterCallback();
}

std::string EQInterfaceController::ndcPrefix() const
{
    return WKDarwinNotificationCenter::darwinNotifyCenter().getApplicationIdentifier() + ".EQ.";
}

void EQInterfaceController::registerCallback()
{
    WKDarwinNotificationCenter& center = WKDarwinNotificationCenter::darwinNotifyCenter();
    for (const char* event : kEqEvents)
        center.addObserver(this, ndcPrefix() + event, [this](const std::string& name) { notificationHandler(name); });
}

void EQInterfaceController::unregisterCallback()
{
    WKDarwinNotificationCenter::darwinNotifyCenter().removeEveryObserver(this);
}

void EQInterfaceController::notificationHandler(const std::string& name)
{
    const std::string prefix = ndcPrefix();
    if (name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return;
    const std::string event = name.substr(prefix.size());
    if (event == kEqEvents[0] || event == kEqEvents[1])
        loadTable();
}

void EQInterfaceController::loadTable()
{
    openParentApplication({{"command", PropertyValue("retrievePresetEQNameList")}},
                          [this](const Dictionary* reply, const std::string& error) {
                              // A failed request leaves the stored values and the table as they
                              // were. A null reply without an error is applied as an empty one,
                              // which leaves the two preset headers with no rows under them.
                              if (!error.empty())
                                  return;
                              applyPresetList(reply != nullptr ? *reply : Dictionary{});
                          });
}

void EQInterfaceController::applyPresetList(const Dictionary& reply)
{
    userPresets = stringList(reply, "userPresetEQNames");
    presets = stringList(reply, "presetEQNames");
    eqSwitch = boolOrNo(reply, "EQSwitch");
    enableEQSwitch = boolOrNo(reply, "EQSwitchEnabled");
    setupTable();
}

void EQInterfaceController::setupTable()
{
    const int64_t userCount = countOf(userPresets);
    const int64_t factoryCount = countOf(presets);
    std::vector<std::string> rowTypes;
    // With the switch enabled, 2 user presets and 3 factory presets, the rows are: 0 header, 1
    // switch, 2 header, 3 and 4 user presets, 5 header, 6 to 8 factory presets. Without the switch
    // everything moves up by two.
    if (enableEQSwitch) {
        rowTypes.push_back(PresetEQTableHeader::kRowType);
        rowTypes.push_back(PresetEQTableCell::kRowType);
    }
    rowTypes.push_back(PresetEQTableHeader::kRowType);
    rowTypes.insert(rowTypes.end(), static_cast<size_t>(userCount), PresetEQTableCell::kRowType);
    rowTypes.push_back(PresetEQTableHeader::kRowType);
    rowTypes.insert(rowTypes.end(), static_cast<size_t>(factoryCount), PresetEQTableCell::kRowType);
    eqTable->setRowTypes(rowTypes);

    // The casts below rely on rowTypes having put a header or a cell at exactly the index asked
    // for.
    auto header = [this](int64_t row) {
        return dynamic_cast<PresetEQTableHeader*>(eqTable->rowControllerAtIndex(row));
    };
    auto cell = [this](int64_t row) { return dynamic_cast<PresetEQTableCell*>(eqTable->rowControllerAtIndex(row)); };

    // Index of the user presets' header, 2 after the switch rows or else 0; the later indexes are
    // counted from it.
    int64_t a = 0;
    if (enableEQSwitch) {
        header(0)->sectionLabel->setText("EQ Switch");
        cell(1)->nameLabel->setText(eqSwitch ? "On" : "Off");
        a = 2;
    }
    header(a)->sectionLabel->setText("User Presets");
    for (int64_t i = 0; i < userCount; ++i)
        cell(a + 1 + i)->nameLabel->setText((*userPresets)[static_cast<size_t>(i)]);
    header(a + userCount + 1)->sectionLabel->setText("Presets");
    for (int64_t i = 0; i < factoryCount; ++i)
        cell(a + userCount + 2 + i)->nameLabel->setText((*presets)[static_cast<size_t>(i)]);
}

void EQInterfaceController::table(WKInterfaceTable& tapped, int64_t rowIndex)
{
    if (&tapped == eqTable)
        didSelectPresetEQRowAtIndex(rowIndex);
}

std::optional<EQInterfaceController::Dictionary> EQInterfaceController::requestForRow(int64_t rowIndex) const
{
    int64_t r = rowIndex;
    if (enableEQSwitch) {
        // The value sent is the opposite of the last reported state. eqSwitch itself is not
        // changed here; it follows from the next reply.
        if (r == 1)
            return Dictionary{{"command", PropertyValue("setEQSwitch")}, {"value", PropertyValue(!eqSwitch)}};
        // From here r counts from the user presets' header as row 0, whether or not the switch
        // rows exist. The switch's own header becomes -2 and matches nothing below.
        r -= 2;
    }
    const int64_t userCount = countOf(userPresets);
    if (r >= 1 && r <= userCount)
        return Dictionary{{"command", PropertyValue("selectUserPresetEQ")}, {"index", PropertyValue(r - 1)}};
    // Skips the user presets and two headers. With the switch and 2 user presets, row 7 gives r =
    // 5 and d = 1, the second factory preset; row 5, the header, gives d = -1 and no request.
    const int64_t d = r - userCount - 2;
    if (d >= 0 && d < countOf(presets))
        return Dictionary{{"command", PropertyValue("selectPresetEQ")}, {"index", PropertyValue(d)}};
    return std::nullopt;
}

void EQInterfaceController::didSelectPresetEQRowAtIndex(int64_t rowIndex)
{
    // The replies change nothing: the player announces the change and the table is reloaded then.
    if (const std::optional<Dictionary> request = requestForRow(rowIndex))
        openParentApplication(*request, [](const Dictionary*, const std::string&) {});
}
