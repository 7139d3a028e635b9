// Scrolling a plain table of 10,000 rows in a 375 x 667 window, each row a cell with an image and two labels, as
// the list screens do: every step moves the content, lays the table out and renders the window at scale 2.
// Reported: time per frame, and the cells the data source had to create while scrolling from the top to the end
// (reuse keeps that at what one screen needs, however long the list).
#include "bench/BenchScale.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace
{

class SongCell : public UITableViewCell
{
public:
    explicit SongCell(const std::string& identifier) : UITableViewCell(UITableViewCellStyleDefault, identifier)
    {
        setBackgroundColor(UIColor::colorWithWhite(0.08, 1));
        artwork = UIImageView::create(CGRectMake(8, 8, 40, 40));
        title = UILabel::create(CGRectMake(56, 6, 300, 24));
        title->setFont(UIFont::fontWithName("HelveticaNeue-Light", 20));
        title->setTextColor(UIColor::colorWithRed(78 / 255.0, 184 / 255.0, 236 / 255.0, 1));
        artist = UILabel::create(CGRectMake(56, 32, 300, 18));
        artist->setFont(UIFont::fontWithName("HelveticaNeue", 14));
        artist->setTextColor(UIColor::whiteColor());
        for (const std::shared_ptr<UIView>& v :
             {std::static_pointer_cast<UIView>(artwork), std::static_pointer_cast<UIView>(title),
              std::static_pointer_cast<UIView>(artist)})
            contentView()->addSubview(v);
    }
    std::shared_ptr<UIImageView> artwork;
    std::shared_ptr<UILabel> title, artist;
};

struct Songs : UITableViewDataSource {
    explicit Songs(NSInteger count) : rows(count)
    {
        juce::Image image(juce::Image::ARGB, 80, 80, true);
        juce::Graphics g(image);
        g.setGradientFill(juce::ColourGradient(juce::Colours::orange, 0, 0, juce::Colours::purple, 80, 80, false));
        g.fillAll();
        artwork = UIImage::imageWithJuceImage(image, 2);
    }
    NSInteger numberOfRowsInSection(UITableView*, NSInteger) override { return rows; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* table, const NSIndexPath& p) override
    {
        auto cell = std::static_pointer_cast<SongCell>(table->dequeueReusableCellWithIdentifier("Song"));
        if (!cell) {
            cell = std::make_shared<SongCell>("Song");
            ++created;
        }
        cell->title->setText(p.row() % 3 == 0 ? "交響曲第9番 ニ短調 " + std::to_string(p.row())
                                              : "Symphony No. 9 in D minor " + std::to_string(p.row()));
        cell->artist->setText("Orchestra " + std::to_string(p.row() % 17));
        cell->artwork->setImage(artwork);
        return cell;
    }
    NSInteger rows;
    int created = 0;
    std::shared_ptr<UIImage> artwork;
};

struct Screen {
    explicit Screen(NSInteger rows) : songs(rows)
    {
        window->setRootView(root);
        window->layoutIfNeeded();
        table->setRowHeight(56);
        table->setBackgroundColor(UIColor::blackColor());
        root->addSubview(table);
        table->setDataSource(&songs);
        window->layoutIfNeeded();
    }
    Songs songs;
    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    std::shared_ptr<UIView> root = UIView::create();
    std::shared_ptr<UITableView> table = UITableView::create(CGRectMake(0, 0, 375, 667));
};

void scrollTable(benchmark::State& state)
{
    // JUCE stays up until the process ends (other benchmarks of this program leave threads behind).
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    (void)juce;
    const NSInteger rows = benchSize<NSInteger>(10000, 400);
    const double step = (double)state.range(0);
    Screen screen(rows);
    auto& table = *screen.table;

    // One pass from the top to the end, laid out at every step: how many cells had to be made.
    const int before = screen.songs.created;
    const double end = table.maximumContentOffset().y;
    for (double y = 0; y < end; y += step) {
        table.setContentOffset({0, y});
        screen.window->layoutIfNeeded();
    }
    state.counters["cellsCreatedScrolling"] = screen.songs.created - before;
    state.counters["cellsOnScreen"] = (double)table.visibleCells().size();

    double y = 0;
    for (auto _ : state) {
        y += step;
        if (y > end)
            y = 0;
        table.setContentOffset({0, y});
        benchmark::DoNotOptimize(platform::ui::ViewSnapshot::render(*screen.window, 2));
    }
    state.counters["cellsCreatedTotal"] = screen.songs.created;
}
BENCHMARK(scrollTable)->ArgName("step")->Arg(8)->Arg(56)->Unit(benchmark::kMillisecond);

} // namespace
