#pragma once
// A media-library list screen over its data class: sections, heads and rows come from the data; row artwork is
// fetched at once on the main thread; the track lists (songs, playlist, album tracks) look up each row's file
// format on the data's serial queue and show it only while the cell still shows that song; a tap on a song that
// cannot be played presents the unimportable-song alert.
#include "app/browser/VRLLibraryListViewController.h"
#include "app/browser/VRLMediaListData.h"

#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIAlertController;

namespace VRLiPodLibraryListScreen
{

/// Shows a row's artwork image at the view's size.
void setArtwork(UIImageView& view, const juce::Image& image);

/// Follows what a tap led to: presents the alert of a song that cannot be played from `presenter`; returns the
/// alert presented, if any.
std::shared_ptr<UIAlertController> present(const VRLMediaList::TapResult& tap, UIViewController& presenter);

/// Which song each cell of a track list shows, so a format found on the queue reaches a cell only while it still
/// shows the song it was looked up for (cells are reused for other rows).
class ShownSongs
{
public:
    void show(const UITableViewCell& cell, uint64_t persistentID) { shown[&cell] = persistentID; }
    void clear(const UITableViewCell& cell) { shown.erase(&cell); }
    bool shows(const UITableViewCell& cell, uint64_t persistentID) const
    {
        const auto found = shown.find(&cell);
        return found != shown.end() && found->second == persistentID;
    }

private:
    std::map<const UITableViewCell*, uint64_t> shown;
};

} // namespace VRLiPodLibraryListScreen

/// The list pattern it builds on is its Base: the plain list, or a shape of it such as the album tracks screen.
template <typename Data, typename Base = VRLLibraryListViewController>
class VRLiPodLibraryListViewController : public Base
{
public:
    Data& data() const { return *model; }

protected:
    template <typename... BaseArguments>
    explicit VRLiPodLibraryListViewController(std::unique_ptr<Data> data, BaseArguments&&... arguments)
        : Base(std::forward<BaseArguments>(arguments)...), model(std::move(data))
    {
    }

    NSInteger numberOfSections() const override
    {
        if constexpr (requires(const Data& d) { d.numberOfSections(); })
            return model->numberOfSections();
        else
            return 1;
    }
    NSInteger numberOfRows(NSInteger section) const override { return model->numberOfRows(section); }
    std::vector<std::string> indexTitles() const override
    {
        if constexpr (requires(const Data& d) { d.sectionIndexTitles(); })
            return model->sectionIndexTitles();
        else
            return {};
    }
    std::optional<std::string> headTitle(NSInteger section) const override
    {
        if constexpr (requires(const Data& d) { d.titleForHeader(section); })
            return model->titleForHeader(section);
        else
            return std::nullopt;
    }
    double headerHeight(NSInteger section) const override
    {
        if constexpr (requires(const Data& d) { d.heightForHeader(section); })
            return model->heightForHeader(section);
        else
            return 0.0;
    }
    std::shared_ptr<UIView> makeHeaderView(NSInteger section) override
    {
        // Lists without sections show no header at all.
        if (headerHeight(section) <= 0)
            return nullptr;
        return Base::makeHeaderView(section);
    }
    void dropData() override
    {
        if constexpr (requires(Data & d) { d.dropData(); })
            model->dropData();
    }

    /// Shows the cached format of the row's song in the cell now and queues its look-up; the result reaches the
    /// cell only while the cell still shows that song.
    template <typename Cell> void showFormat(Cell& cell, const NSIndexPath& indexPath, uint64_t persistentID)
    {
        cell.formatLabel()->setText(model->formatText(indexPath.section(), indexPath.row()));
        shownSongs->show(cell, persistentID);
        std::weak_ptr<UIView> weakCell = cell.weak_from_this();
        std::weak_ptr<VRLiPodLibraryListScreen::ShownSongs> shown = shownSongs;
        model->lookUpFormat(
            indexPath.section(), indexPath.row(),
            [weakCell, shown](uint64_t id) {
                std::shared_ptr<UIView> live = weakCell.lock();
                std::shared_ptr<VRLiPodLibraryListScreen::ShownSongs> songs = shown.lock();
                return live != nullptr && songs != nullptr && songs->shows(static_cast<UITableViewCell&>(*live), id);
            },
            [weakCell](const std::string& format) {
                if (std::shared_ptr<UIView> live = weakCell.lock()) {
                    auto& target = static_cast<Cell&>(*live);
                    target.formatLabel()->setText(format);
                    target.layoutLabels();
                }
            });
    }
    /// The cell shows no song any more.
    void clearFormat(UITableViewCell& cell) { shownSongs->clear(cell); }

    std::unique_ptr<Data> model;
    std::shared_ptr<VRLiPodLibraryListScreen::ShownSongs> shownSongs =
        std::make_shared<VRLiPodLibraryListScreen::ShownSongs>();
};
