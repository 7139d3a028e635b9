#pragma once
// The contract between the search screen and its result providers, one provider per section and library. The
// screen sends every provider the query whenever the query or the library changes, then reloads its table,
// asking each provider for its row count and for the cells of its rows; a tap is handed to the provider of the
// row's section. Everything runs on the main thread.
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

#include <memory>
#include <optional>
#include <string>

/// The library a search runs over.
enum VRLLibraryType : int64_t {
    VRLLibraryTypeiPod = 0, ///< the media library (the Music folder)
    VRLLibraryTypeHiRes = 1 ///< the hi-res library of the Documents folder
};

class VLRSearchResult
{
public:
    virtual ~VLRSearchResult() = default;

    /// Replaces the whole result list with the matches for the query (synchronously, reading the library). A
    /// nil or empty query leaves an empty list.
    virtual void searchByQuery(const std::optional<std::string>& query) = 0;
    /// Dequeues a cell by the provider's reuse identifier or makes one, fills it from result `row` and returns
    /// it. A row at or beyond countResult gives the cell unfilled.
    virtual std::shared_ptr<UITableViewCell> setupSearchTableCell(UITableView& tableView, NSInteger row) = 0;
    /// Acts on a chosen result: plays a song, pushes a screen on the navigation controller, or presents an
    /// alert from the view controller that shows the results. A row out of range does nothing.
    virtual void selectSearchTableCell(NSInteger row, UIViewController* viewController) = 0;
    /// The number of results of the last search; 0 before the first.
    virtual NSInteger countResult() const = 0;

    /// Providers that push screens hold the search screen's navigation controller weakly; song providers
    /// have none and ignore it.
    virtual bool hasNavigationController() const { return false; }
    virtual void setNavigationController(const std::shared_ptr<UINavigationController>&) {}
};

/// A provider that opens screens on the search screen's navigation controller.
class VRLSearchResultPushing : public VLRSearchResult
{
public:
    bool hasNavigationController() const override { return true; }
    void setNavigationController(const std::shared_ptr<UINavigationController>& controller) override
    {
        navigation = controller;
    }
    std::shared_ptr<UINavigationController> navigationController() const { return navigation.lock(); }

protected:
    /// Pushes the screen, animated, when the navigation controller still exists.
    void push(const std::shared_ptr<UIViewController>& screen, const std::string& title)
    {
        if (screen == nullptr)
            return;
        screen->setTitle(title);
        if (std::shared_ptr<UINavigationController> nav = navigation.lock())
            nav->pushViewController(screen, true);
    }

private:
    std::weak_ptr<UINavigationController> navigation;
};
