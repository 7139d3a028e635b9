/*
 * Builds rows from registered factories, stacks them in a scrolling viewport and reports clicks by
 * row index. setRowTypes discards the old rows, makes the new controllers and calls layoutRows,
 * which records each row's top in rowTops; scrolling and hit testing then read those positions.
 * Factories must be registered before the row types that use them are set, as existing rows are
 * not made again.
 */
#include "platform/watchkit/WKInterfaceTable.h"

namespace watchkit
{

WKRowController::WKRowController(int rowHeight) : height(rowHeight)
{
    // Clicks fall through the row's group to the table's content, which finds the row by its y
    // position.
    group.setInterceptsMouseClicks(false, false);
}

/// The scrolled content: every row's group; a click (not a drag) selects the row under it.
class WKInterfaceTable::Content : public juce::Component
{
public:
    explicit Content(WKInterfaceTable& owner) : table(owner) {}

    void mouseUp(const juce::MouseEvent& e) override
    {
        if (e.mouseWasClicked()) {
            const int64_t row = table.rowAt(e.getPosition().y);
            if (row >= 0)
                table.selectRow(row);
        }
    }

private:
    WKInterfaceTable& table;
};

WKInterfaceTable::WKInterfaceTable() : content(std::make_unique<Content>(*this))
{
    viewport.setViewedComponent(content.get(), false);
    // Both scroll bars are hidden, but vertical scrolling still works without one.
    viewport.setScrollBarsShown(false, false, true, false);
    viewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::all);
    addAndMakeVisible(viewport);
}

WKInterfaceTable::~WKInterfaceTable()
{
    // The viewport only borrows the content, and the content, declared after it, is destroyed
    // first; so it is detached here.
    viewport.setViewedComponent(nullptr, false);
}

void WKInterfaceTable::registerRowType(const std::string& identifier, RowFactory factory)
{
    factories[identifier] = std::move(factory);
}

void WKInterfaceTable::setRowTypes(const std::vector<std::string>& rowTypes)
{
    // The groups leave the content before the controllers that own them are destroyed. Pointers
    // obtained earlier from rowControllerAtIndex dangle after the clear.
    content->removeAllChildren();
    rows.clear();
    for (const std::string& type : rowTypes) {
        Row row;
        row.type = type;
        // An unknown identifier, an empty factory or a null result leaves the controller null; the
        // row still keeps its index.
        if (const auto found = factories.find(type); found != factories.end() && found->second)
            row.controller = found->second();
        if (row.controller != nullptr)
            content->addAndMakeVisible(row.controller->rowGroup());
        rows.push_back(std::move(row));
    }
    layoutRows();
    noteUpdate();
}

void WKInterfaceTable::setNumberOfRows(int64_t count, const std::string& rowType)
{
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
    setRowTypes(std::vector<std::string>(static_cast<size_t>(std::max<int64_t>(0, count)), rowType));
}

WKRowController* WKInterfaceTable::rowControllerAtIndex(int64_t index) const
{
    if (index < 0 || index >= numberOfRows())
        return nullptr;
    return rows[static_cast<size_t>(index)].controller.get();
}

std::string WKInterfaceTable::rowTypeAtIndex(int64_t index) const
{
    if (index < 0 || index >= numberOfRows())
        return {};
    return rows[static_cast<size_t>(index)].type;
}

juce::Rectangle<int> WKInterfaceTable::rowFrame(int64_t index) const
{
    WKRowController* row = rowControllerAtIndex(index);
    if (row == nullptr)
        return {};
    // Group bounds are in content coordinates. A row at y 94 in a view scrolled by 50 is at y 44
    // in the table.
    return row->rowGroup().getBounds() - viewport.getViewPosition() + viewport.getPosition();
}

void WKInterfaceTable::scrollToRowAtIndex(int64_t index)
{
    if (index >= 0 && index < static_cast<int64_t>(rowTops.size()))
        viewport.setViewPosition(0, rowTops[static_cast<size_t>(index)]);
}

void WKInterfaceTable::setSelectionHandler(SelectionHandler handler)
{
    selection = std::move(handler);
}

void WKInterfaceTable::selectRow(int64_t index)
{
    if (index < 0 || index >= numberOfRows() || !selection)
        return;
    // The handler may rebuild the table; it runs on a copy.
    const SelectionHandler handler = selection;
    handler(*this, index);
}

void WKInterfaceTable::resized()
{
    viewport.setBounds(getLocalBounds());
    layoutRows();
}

// Two rows of height 44 get tops 0 and 47, and the content is 91 high because the last gap is
// removed. A row without a controller takes no space and shares its top with the next row.
void WKInterfaceTable::layoutRows()
{
    const int width = getWidth();
    int y = 0;
    rowTops.clear();
    for (Row& row : rows) {
        rowTops.push_back(y);
        if (row.controller != nullptr) {
            row.controller->rowGroup().setBounds(0, y, width, row.controller->rowHeight());
            // The group's bounds must be set first, as layoutRow places the outlets inside them.
            row.controller->layoutRow();
            y += row.controller->rowHeight() + kRowSpacing;
        }
    }
    content->setSize(width, std::max(0, y - kRowSpacing));
}

// Relies on rowTops matching rows index for index. A y in the gap between rows, such as 45 after a
// row of height 44, gives -1, so a click there selects nothing.
int64_t WKInterfaceTable::rowAt(int y) const
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const WKRowController* row = rows[i].controller.get();
        if (row != nullptr && y >= rowTops[i] && y < rowTops[i] + row->rowHeight())
            return static_cast<int64_t>(i);
    }
    return -1;
}

} // namespace watchkit
