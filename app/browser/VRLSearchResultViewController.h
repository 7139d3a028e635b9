#pragma once
// The search results: what matches the text typed into the root screen's search bar, in four fixed sections
// (artists, albums, songs, compilations) over the chosen library. The screen knows neither library: each
// section is served by a result provider of that library, made anew when the library changes. Every change of
// the query makes every provider search again before the table reloads. While the text is being edited a
// transparent button over the whole table takes every touch and only dismisses the keyboard.
#include "app/browser/VLRSearchResult.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/shell/VRLRemoteControlReceiveViewController.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UISearchController.h"
#include "platform/ui/UITableView.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VRLSearchResultViewController : public VRLRemoteControlReceiveViewController,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate
{
public:
    static constexpr double kHeaderHeight = 24;
    static constexpr double kRowHeight = 64;
    static constexpr double kSongRowHeight = 56;

    /// Hi-res searches read the given library (the shared one in the application).
    explicit VRLSearchResultViewController(SongLibrary& hiResLibrary = HighResolutionSongLibrary::sharedInstance());
    ~VRLSearchResultViewController() override;
    static std::shared_ptr<VRLSearchResultViewController> init()
    {
        return std::make_shared<VRLSearchResultViewController>();
    }

    /// The search text; nil until the first setQuery.
    const std::optional<std::string>& query() const { return currentQuery; }
    /// Stores the query, searches with every provider and reloads the table, also for the same text again.
    void setQuery(const std::string& query);

    /// VRLLibraryTypeiPod (the initial value) or VRLLibraryTypeHiRes; any other value leaves every section
    /// empty.
    int64_t libraryType() const { return type; }
    /// A different value is stored and the providers are rebuilt and search again; the same value does nothing.
    void setLibraryType(int64_t libraryType);

    /// The root screen's search controller, held weakly: its search bar is shown, hidden and dismissed here.
    std::shared_ptr<UISearchController> searchController() const { return search.lock(); }
    void setSearchController(const std::shared_ptr<UISearchController>& controller) { search = controller; }

    /// "Artists", "Albums", "Songs", "Compilations": the section order and the providers' keys.
    const std::vector<std::string>& sectionTitles() const { return titles; }
    UITableView* tableView() const { return table.get(); }
    UIButton* dummyView() const { return dummy.get(); }
    /// The provider of a section title; null when there is none.
    VLRSearchResult* searchHandler(const std::string& sectionTitle) const;
    /// False while no providers are built (nil dictionary).
    bool hasSearchHandlers() const { return handlers.has_value(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    /// Builds the view: background, navigation bar colours, the table and the dim button; then refresh.
    void setupOutlets();
    /// Drops the providers, searches with new ones and reloads the table.
    void refresh();
    /// Builds the providers of the current library type (none for an unknown type).
    void setupSearchHandler();
    /// Builds the providers when there are none, then sends each the query.
    void loadDataWithQuery();
    /// Shows the dim button (the search text is being edited).
    void enterQueryEdit();
    /// Hides the dim button.
    void exitQueryEdit();
    /// The search bar gives up the keyboard.
    void dismissKeyboard();

    /// The header text of a section: its localized title, a blank and the count in parentheses. The title is
    /// joined as data: a "%@" in it stays as it is.
    static std::string headerText(const std::string& localizedTitle, NSInteger count);

    // Table data source and delegate.
    NSInteger numberOfSectionsInTableView(UITableView*) override;
    NSInteger numberOfRowsInSection(UITableView*, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& indexPath) override;
    CGFloat heightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) override;
    CGFloat heightForHeaderInSection(UITableView*, NSInteger section) override;
    CGFloat heightForFooterInSection(UITableView*, NSInteger) override { return 0; }
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView*, NSInteger section) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    VLRSearchResult* handlerOfSection(NSInteger section) const;

    SongLibrary& hiRes;
    std::optional<std::string> currentQuery;
    std::weak_ptr<UISearchController> search;
    int64_t type = VRLLibraryTypeiPod;
    std::shared_ptr<UITableView> table;
    std::vector<std::string> titles{"Artists", "Albums", "Songs", "Compilations"};
    std::shared_ptr<UIButton> dummy;
    std::optional<std::map<std::string, std::unique_ptr<VLRSearchResult>>> handlers;
};
