// Table cells on their own: the styles' layout of text, detail and image (again when a label gets a new text or
// font), the accessories (the chevron and the checkmark drawn in code, a view of the owner's), the selected
// background with its fade, and reuse clearing the cell's state.
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/ViewSnapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

namespace
{

class TableViewCell : public testing::Test
{
protected:
    void SetUp() override { AnimationClock::shared().setManual(true, 50); }
    void TearDown() override { AnimationClock::shared().setManual(false); }

    std::shared_ptr<UITableViewCell> make(UITableViewCellStyle style, CGFloat height = 44)
    {
        auto cell = UITableViewCell::create(style, "Cell");
        cell->setFrame(CGRectMake(0, 0, 375, height));
        return cell;
    }
    // Pixels of a rectangle (points) whose colour passes a test.
    template <typename Test> static int count(const juce::Image& image, const CGRect& r, Test test)
    {
        int n = 0;
        for (double y = r.origin.y; y < CGRectGetMaxY(r); y += 0.5)
            for (double x = r.origin.x; x < CGRectGetMaxX(r); x += 0.5)
                n += test(ViewSnapshot::pixelAt(image, 2, {x, y}));
        return n;
    }
};

TEST_F(TableViewCell, ValueOneSetsTheDetailAgainstTheRightEdge)
{
    auto cell = make(UITableViewCellStyleValue1);
    cell->textLabel()->setText("Sample Rate");
    cell->detailTextLabel()->setText("192 kHz");
    cell->layoutIfNeeded();
    const CGRect text = cell->textLabel()->frame(), detail = cell->detailTextLabel()->frame();
    EXPECT_EQ(text.origin.x, 15);
    EXPECT_EQ(CGRectGetMaxX(detail), 360);
    EXPECT_EQ(cell->detailTextLabel()->textAlignment(), NSTextAlignmentRight);
    EXPECT_LE(CGRectGetMaxX(text), detail.origin.x);
    EXPECT_GT(detail.size.width, 40);

    // With the chevron the detail ends five points before it; the chevron stands 15 points from the edge.
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    cell->layoutIfNeeded();
    const CGRect chevron = cell->accessoryFrame();
    EXPECT_EQ(CGRectGetMaxX(chevron), 360);
    EXPECT_EQ(chevron.size, CGSizeMake(8, 13));
    EXPECT_NEAR(CGRectGetMidY(chevron), 22, 0.5);
    EXPECT_EQ(CGRectGetMaxX(cell->contentView()->frame()), chevron.origin.x - 5);
    EXPECT_LE(CGRectGetMaxX(cell->detailTextLabel()->frame()), CGRectGetMaxX(cell->contentView()->bounds()));

    // A long text leaves the detail its room.
    cell->textLabel()->setText(std::string(200, 'W'));
    cell->layoutIfNeeded();
    EXPECT_GE(cell->detailTextLabel()->frame().size.width, cell->detailTextLabel()->sizeThatFits({375, 44}).width);
    EXPECT_LE(CGRectGetMaxX(cell->textLabel()->frame()) + 8, cell->detailTextLabel()->frame().origin.x + 0.01);
}

TEST_F(TableViewCell, ANewTextOrFontInItsLabelsLaysTheCellOutAgain)
{
    auto cell = make(UITableViewCellStyleValue1);
    cell->textLabel()->setText("Buffer Size");
    cell->detailTextLabel()->setText("256");
    cell->layoutIfNeeded();
    ASSERT_FALSE(cell->needsLayout());

    // The cell handed out again for another row: a longer value gets the room it needs.
    cell->textLabel()->setText("Real-Time Conversion");
    cell->detailTextLabel()->setText("High Quality");
    EXPECT_TRUE(cell->needsLayout());
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->detailTextLabel()->fittedLines(), std::vector<juce::String>{"High Quality"});
    EXPECT_EQ(cell->textLabel()->fittedLines(), std::vector<juce::String>{"Real-Time Conversion"});
    EXPECT_GE(cell->detailTextLabel()->frame().size.width, cell->detailTextLabel()->sizeThatFits({375, 44}).width);

    // A larger font too.
    cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(24));
    EXPECT_TRUE(cell->needsLayout());
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->detailTextLabel()->fittedLines(), std::vector<juce::String>{"High Quality"});

    // The same text again changes nothing.
    cell->detailTextLabel()->setText("High Quality");
    EXPECT_FALSE(cell->needsLayout());
}

TEST_F(TableViewCell, SubtitleStacksTextOverDetailAndDefaultMakesRoomForTheImage)
{
    auto cell = make(UITableViewCellStyleSubtitle, 64);
    cell->textLabel()->setText("Album");
    cell->detailTextLabel()->setText("3 songs, 12 min");
    cell->layoutIfNeeded();
    const CGRect text = cell->textLabel()->frame(), detail = cell->detailTextLabel()->frame();
    EXPECT_EQ(text.origin.x, 15);
    EXPECT_EQ(detail.origin.x, 15);
    EXPECT_EQ(detail.origin.y, CGRectGetMaxY(text));
    EXPECT_NEAR(text.origin.y - 0, 64 - CGRectGetMaxY(detail), 1); // the pair is centred

    auto plain = make(UITableViewCellStyleDefault);
    EXPECT_EQ(plain->detailTextLabel(), nullptr);
    juce::Image pixels(juce::Image::ARGB, 60, 60, true);
    plain->imageView()->setImage(UIImage::imageWithJuceImage(pixels, 2)); // 30 x 30 points
    plain->textLabel()->setText("Formats");
    plain->layoutIfNeeded();
    EXPECT_FALSE(plain->imageView()->isHidden());
    EXPECT_EQ(plain->imageView()->frame(), CGRectMake(15, 7, 30, 30));
    EXPECT_EQ(plain->textLabel()->frame().origin.x, 60);
    plain->imageView()->setImage(nullptr);
    plain->setNeedsLayout();
    plain->layoutIfNeeded();
    EXPECT_TRUE(plain->imageView()->isHidden());
    EXPECT_EQ(plain->textLabel()->frame().origin.x, 15);
}

TEST_F(TableViewCell, AccessoriesAreDrawnInCode)
{
    auto cell = make(UITableViewCellStyleValue1, 36);
    cell->setBackgroundColor(UIColor::blackColor());
    cell->setTintColor(UIColor::whiteColor());
    auto whiteish = [](juce::Colour c) { return c.getBrightness() > 0.8f; };
    auto chevronGrey = [](juce::Colour c) {
        return c.getRed() > 120 && c.getRed() < 215 && std::abs(c.getRed() - c.getBlue()) < 20;
    };

    const CGRect place = CGRectMake(340, 8, 22, 20);
    EXPECT_EQ(count(ViewSnapshot::render(*cell, 2), place, whiteish), 0);

    cell->setAccessoryType(UITableViewCellAccessoryCheckmark);
    auto image = ViewSnapshot::render(*cell, 2);
    EXPECT_EQ(cell->accessoryFrame().size, CGSizeMake(14, 11));
    EXPECT_GT(count(image, cell->accessoryFrame(), whiteish), 20); // in the tint colour

    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    image = ViewSnapshot::render(*cell, 2);
    EXPECT_EQ(count(image, place, whiteish), 0);
    EXPECT_GT(count(image, cell->accessoryFrame(), chevronGrey), 10);

    // A view of the owner's takes the accessory's place.
    auto custom = UIView::create(CGRectMake(0, 0, 20, 20));
    custom->setBackgroundColor(UIColor::redColor());
    cell->setAccessoryView(custom);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->accessoryFrame(), CGRectMake(340, 8, 20, 20));
    image = ViewSnapshot::render(*cell, 2);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {350, 18}), juce::Colours::red);
    cell->setAccessoryView(nullptr);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->accessoryFrame().size, CGSizeMake(8, 13)); // the chevron again
}

TEST_F(TableViewCell, SelectedBackgroundShowsWhileSelectedAndFadesAway)
{
    auto cell = make(UITableViewCellStyleDefault);
    auto mark = UIView::create();
    mark->setBackgroundColor(UIColor::blueColor());
    cell->setSelectedBackgroundView(mark);
    EXPECT_EQ(mark->superview(), nullptr);
    cell->setSelected(true, false);
    cell->layoutIfNeeded();
    EXPECT_EQ(mark->superview(), cell.get());
    EXPECT_EQ(mark->frame(), cell->bounds());
    EXPECT_EQ(ViewSnapshot::pixelAt(ViewSnapshot::render(*cell, 2), 2, {200, 20}), juce::Colours::blue);

    cell->setSelected(false, true);
    EXPECT_FALSE(cell->isSelected());
    AnimationClock::shared().advance(1);
    EXPECT_EQ(mark->superview(), nullptr);
    EXPECT_EQ(ViewSnapshot::pixelAt(ViewSnapshot::render(*cell, 2), 2, {200, 20}), juce::Colours::white);

    // Highlighting shows it too, unless the selection style is none.
    cell->setHighlighted(true);
    EXPECT_EQ(mark->superview(), cell.get());
    cell->setHighlighted(false);
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->setHighlighted(true);
    EXPECT_EQ(mark->superview(), nullptr);
}

TEST_F(TableViewCell, PrepareForReuseClearsTheRowState)
{
    auto cell = make(UITableViewCellStyleDefault);
    EXPECT_EQ(cell->reuseIdentifier(), "Cell");
    cell->setSelected(true);
    cell->setHighlighted(true);
    cell->setAlpha(0.3);
    cell->textLabel()->setText("kept"); // texts are the data source's to set
    cell->prepareForReuse();
    EXPECT_FALSE(cell->isSelected());
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_EQ(cell->alpha(), 1);
    EXPECT_EQ(cell->textLabel()->text(), "kept");
}

} // namespace
