#pragma once
// A table: rows stacked from the top in a scrolling list, each made by the row type's row controller. The
// storyboard's row types are registered by identifier with a factory; setRowTypes makes one row controller per
// entry. A tap on a row goes to the selection handler (the page's controller) with the row's index.
#include "platform/watchkit/WKInterfaceGroup.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace watchkit
{

/// Base of row controllers: owns the row's group, in which its outlets live.
class WKRowController
{
public:
    explicit WKRowController(int rowHeight);
    virtual ~WKRowController() = default;
    WKRowController(const WKRowController&) = delete;
    WKRowController& operator=(const WKRowController&) = delete;

    WKInterfaceGroup& rowGroup() { return group; }
    int rowHeight() const { return height; }
    /// Lays out the row's outlets in the group's bounds.
    virtual void layoutRow() {}

private:
    WKInterfaceGroup group;
    int height;
};

class WKInterfaceTable : public WKInterfaceObject
{
public:
    using RowFactory = std::function<std::unique_ptr<WKRowController>()>;
    using SelectionHandler = std::function<void(WKInterfaceTable& table, int64_t rowIndex)>;

    WKInterfaceTable();
    ~WKInterfaceTable() override;

    /// A row type of the storyboard: its identifier and how its row controller is made.
    void registerRowType(const std::string& identifier, RowFactory factory);
    /// Replaces every row: one row per entry, of that type. Unknown identifiers give empty rows.
    void setRowTypes(const std::vector<std::string>& rowTypes);
    /// Replaces every row with `count` rows of one type.
    void setNumberOfRows(int64_t count, const std::string& rowType);

    int64_t numberOfRows() const { return static_cast<int64_t>(rows.size()); }
    /// The row controller of a row; null for an index outside the table or a row without a controller.
    WKRowController* rowControllerAtIndex(int64_t index) const;
    /// The row type of a row; "" outside the table.
    std::string rowTypeAtIndex(int64_t index) const;
    /// The frame of a row in the table's own coordinates (as scrolled now); empty outside the table.
    juce::Rectangle<int> rowFrame(int64_t index) const;
    void scrollToRowAtIndex(int64_t index);

    void setSelectionHandler(SelectionHandler handler);
    /// A tap on a row, as the user makes it: calls the handler for rows inside the table.
    void selectRow(int64_t index);

    void resized() override;

private:
    struct Row {
        std::string type;
        std::unique_ptr<WKRowController> controller;
    };
    class Content;

    void layoutRows();
    int64_t rowAt(int y) const;

    std::map<std::string, RowFactory> factories;
    std::vector<Row> rows;
    std::vector<int> rowTops;
    SelectionHandler selection;
    juce::Viewport viewport;
    std::unique_ptr<Content> content;

    static constexpr int kRowSpacing = 3;
};

} // namespace watchkit
