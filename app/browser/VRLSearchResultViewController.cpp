/*
 * Shows the results of one query as a table whose sections are each answered by a provider of the
 * current library type. A new query goes to the providers already made, while a change of library
 * type drops them and builds others; in both cases the table is reloaded after the query was
 * handed on. The table's callbacks find the provider through the section's title and take counts,
 * cells and taps from it. A transparent button over the table turns a touch into the dismissal of
 * the keyboard while the query is being edited.
 */
#include "app/browser/VRLSearchResultViewController.h"

#include "app/browser/VLRSearchResultHiResLibraryAlbum.h"
#include "app/browser/VLRSearchResultHiResLibraryArtist.h"
#include "app/browser/VLRSearchResultHiResLibraryCompilation.h"
#include "app/browser/VLRSearchResultHiResLibrarySong.h"
#include "app/browser/VLRSearchResultiPodLibraryAlbum.h"
#include "app/browser/VLRSearchResultiPodLibraryArtist.h"
#include "app/browser/VLRSearchResultiPodLibraryCompilation.h"
#include "app/browser/VLRSearchResultiPodLibrarySong.h"
#include "app/shell/VRLBrowserTheme.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/UIBarItem.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UISearchBar.h"

VRLSearchResultViewController::VRLSearchResultViewController(SongLibrary& hiResLibrary) : hiRes(hiResLibrary) {}

VRLSearchResultViewController::~VRLSearchResultViewController()
{
    // The table holds plain pointers to this screen and may outlive it if something else still
    // shares it, so both are cleared here.
    if (table != nullptr) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
}

void VRLSearchResultViewController::setQuery(const std::string& query)
{
    currentQuery = query;
    loadDataWithQuery();
    // Before the view is loaded there is no table. The query is kept all the same, and the refresh
    // at the end of setupOutlets runs it again.
    if (table != nullptr)
        table->reloadData();
}

void VRLSearchResultViewController::setLibraryType(int64_t libraryType)
{
    // Setting the same type again keeps the providers and their results instead of building and
    // searching anew.
    if (libraryType == type)
        return;
    type = libraryType;
    refresh();
}

VLRSearchResult* VRLSearchResultViewController::searchHandler(const std::string& sectionTitle) const
{
    // There are no providers before the first load, nor for a library type that setupSearchHandler
    // does not know.
    if (!handlers.has_value())
        return nullptr;
    const auto it = handlers->find(sectionTitle);
    return it != handlers->end() ? it->second.get() : nullptr;
}

VLRSearchResult* VRLSearchResultViewController::handlerOfSection(NSInteger section) const
{
    // Checked while still signed: a negative section cast to size_t would become a huge index.
    if (section < 0 || section >= static_cast<NSInteger>(titles.size()))
        return nullptr;
    return searchHandler(titles[static_cast<size_t>(section)]);
}

void VRLSearchResultViewController::viewDidLoad()
{
    VRLRemoteControlReceiveViewController::viewDidLoad();
    setupOutlets();
}

void VRLSearchResultViewController::setupOutlets()
{
    const std::shared_ptr<UIView> root = view();
    root->setBackgroundColor(VRLBrowserTheme::backgroundColor());

    if (UINavigationController* nav = navigationController()) {
        VRLBrowserTheme::styleNavigationBar(*nav->navigationBar());
    }

    table = UITableView::create(root->bounds(), UITableViewStylePlain);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setBackgroundColor(UIColor::clearColor());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleSingleLine);
    table->setSeparatorColor(VRLBrowserTheme::tableViewSeparatorColor());
    table->setSeparatorInset(UIEdgeInsetsZero);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setRowHeight(kRowHeight);
    root->addSubview(table);

    // Added after the table and therefore above it, so while it is shown it takes the touches that
    // would otherwise scroll the table or select a row.
    dummy = UIButton::buttonWithType(UIButtonTypeCustom);
    dummy->setFrame(root->bounds());
    dummy->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    dummy->setBackgroundColor(UIColor::clearColor());
    // Touch down rather than touch up, so the keyboard goes as soon as the finger lands.
    dummy->addTarget([this](UIControl*, UIEvent*) { dismissKeyboard(); }, UIControlEventTouchDown);
    root->addSubview(dummy);

    // Last, because it needs the table to reload. It also replaces providers made by an earlier
    // setQuery, when this screen may not yet have had a navigation controller to give them.
    refresh();
}

void VRLSearchResultViewController::viewWillAppear(bool animated)
{
    VRLRemoteControlReceiveViewController::viewWillAppear(animated);
    // The back item of this screen is what a screen pushed on top of it shows, so the album opened
    // from a row gets a back arrow without text.
    navigationItem().setBackBarButtonItem(UIBarButtonItem::withTitle("", UIBarButtonItemStylePlain, nullptr));
    if (UINavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
    navigationItem().setTitle("");
    if (std::shared_ptr<UISearchController> controller = search.lock())
        controller->searchBar()->setHidden(false);
}

void VRLSearchResultViewController::viewWillDisappear(bool animated)
{
    VRLRemoteControlReceiveViewController::viewWillDisappear(animated);
    // The search bar belongs to the search controller, which is held weakly and may be gone.
    // Hiding the bar here is undone by viewWillAppear when the user comes back.
    if (std::shared_ptr<UISearchController> controller = search.lock())
        controller->searchBar()->setHidden(true);
}

void VRLSearchResultViewController::refresh()
{
    // Dropping the providers is what makes loadDataWithQuery build new ones; otherwise those of
    // the former library type would be searched again.
    handlers.reset();
    loadDataWithQuery();
    if (table != nullptr)
        table->reloadData();
}

void VRLSearchResultViewController::setupSearchHandler()
{
    // Filled locally and stored only at the end, so an unknown type returns with the handlers
    // still unset, which the callers read as no results.
    std::map<std::string, std::unique_ptr<VLRSearchResult>> made;
    if (type == VRLLibraryTypeiPod) {
        // The keys are looked up by the texts in titles, so the two must agree letter for letter.
        // A title without a provider shows as a section with no rows and no header.
        made["Artists"] = std::make_unique<VLRSearchResultiPodLibraryArtist>();
        made["Albums"] = std::make_unique<VLRSearchResultiPodLibraryAlbum>();
        made["Songs"] = std::make_unique<VLRSearchResultiPodLibrarySong>();
        made["Compilations"] = std::make_unique<VLRSearchResultiPodLibraryCompilation>();
    } else if (type == VRLLibraryTypeHiRes) {
        made["Artists"] = std::make_unique<VLRSearchResultHiResLibraryArtist>(hiRes);
        made["Albums"] = std::make_unique<VLRSearchResultHiResLibraryAlbum>(hiRes);
        made["Songs"] = std::make_unique<VLRSearchResultHiResLibrarySong>(hiRes);
        made["Compilations"] = std::make_unique<VLRSearchResultHiResLibraryCompilation>(hiRes);
    } else {
        return;
    }
    // Providers that push screens do so on this screen's own navigation controller.
    if (UINavigationController* nav = navigationController()) {
        // shared_from_this gives a pointer to a base class, hence the cast back. It requires that
        // the navigation controller is itself owned by a shared_ptr.
        auto shared = std::static_pointer_cast<UINavigationController>(nav->shared_from_this());
        for (auto& [title, handler] : made)
            if (handler->hasNavigationController())
                handler->setNavigationController(shared);
    }
    handlers = std::move(made);
}

void VRLSearchResultViewController::loadDataWithQuery()
{
    if (!handlers.has_value())
        setupSearchHandler();
    // Asked a second time because setupSearchHandler leaves the handlers unset for a type it has
    // no providers for.
    if (!handlers.has_value())
        return;
    for (auto& [title, handler] : *handlers)
        handler->searchByQuery(currentQuery);
}

void VRLSearchResultViewController::enterQueryEdit()
{
    if (dummy != nullptr)
        dummy->setHidden(false);
}

void VRLSearchResultViewController::exitQueryEdit()
{
    if (dummy != nullptr)
        dummy->setHidden(true);
}

void VRLSearchResultViewController::dismissKeyboard()
{
    // Only gives up the keyboard; the covering button is hidden separately, by exitQueryEdit.
    if (std::shared_ptr<UISearchController> controller = search.lock())
        controller->searchBar()->resignFirstResponder();
}

std::string VRLSearchResultViewController::headerText(const std::string& localizedTitle, NSInteger count)
{
    // The count follows in brackets: "Songs" with 12 results gives "Songs (12)".
    return localizedTitle + " (" + std::to_string(count) + ")";
}

NSInteger VRLSearchResultViewController::numberOfSectionsInTableView(UITableView*)
{
    return static_cast<NSInteger>(titles.size());
}

NSInteger VRLSearchResultViewController::numberOfRowsInSection(UITableView*, NSInteger section)
{
    const VLRSearchResult* handler = handlerOfSection(section);
    return handler != nullptr ? handler->countResult() : 0;
}

std::shared_ptr<UITableViewCell> VRLSearchResultViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                                      const NSIndexPath& indexPath)
{
    VLRSearchResult* handler = handlerOfSection(indexPath.section());
    // The table expects a cell for each row it asks about, so a blank one stands in when no
    // provider answers.
    if (handler == nullptr || tableView == nullptr)
        return UITableViewCell::create(UITableViewCellStyleDefault, "");
    return handler->setupSearchTableCell(*tableView, indexPath.row());
}

CGFloat VRLSearchResultViewController::heightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath)
{
    const NSInteger section = indexPath.section();
    // Decided by the title alone, so the height does not depend on a provider being there. The
    // comparison uses the untranslated key, not the text shown in the header.
    const bool songs = section >= 0 && section < static_cast<NSInteger>(titles.size()) &&
                       titles[static_cast<size_t>(section)] == "Songs";
    return songs ? kSongRowHeight : kRowHeight;
}

CGFloat VRLSearchResultViewController::heightForHeaderInSection(UITableView*, NSInteger section)
{
    const VLRSearchResult* handler = handlerOfSection(section);
    // An empty section takes no header space. viewForHeaderInSection makes the same test, and the
    // two must stay in step, or a header would get a height without a view or the reverse.
    return handler != nullptr && handler->countResult() != 0 ? kHeaderHeight : 0;
}

std::shared_ptr<UIView> VRLSearchResultViewController::viewForHeaderInSection(UITableView*, NSInteger section)
{
    const VLRSearchResult* handler = handlerOfSection(section);
    if (handler == nullptr || handler->countResult() == 0)
        return nullptr;
    const double width = view()->bounds().size.width;
    auto header = UIView::create(CGRectMake(0, 0, width, kHeaderHeight));
    header->setBackgroundColor(VRLBrowserTheme::tableViewHeaderBackgroundColor());
    header->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);

    // The 8 points of left margin are taken off the width again, so the label ends at the right
    // edge: in a 320 point view it is 312 wide and runs from 8 to 320.
    auto label = UILabel::create(CGRectMake(8, 0, CGRectGetMaxX(view()->bounds()) - 8, kHeaderHeight));
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setTextAlignment(NSTextAlignmentLeft);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::boldSystemFontOfSize(16));
    label->setTextColor(UIColor::colorWithWhite(177 / 255.0, 1));
    // Needs no range check of its own: handlerOfSection returned a provider, which it does only
    // for a section within titles.
    const std::string& key = titles[static_cast<size_t>(section)];
    label->setText(headerText(platform::Bundle::mainBundle().localizedString(key), handler->countResult()));
    header->addSubview(label);

    // One point high at the very bottom of the header, so it lies inside the header's height and
    // adds nothing to it.
    auto line = UIView::create(CGRectMake(0, kHeaderHeight - 1, width, 1));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    line->setBackgroundColor(VRLBrowserTheme::tableViewSeparatorColor());
    line->setAlpha(0.4);
    header->addSubview(line);
    return header;
}

void VRLSearchResultViewController::didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    if (VLRSearchResult* handler = handlerOfSection(indexPath.section()))
        handler->selectSearchTableCell(indexPath.row(), this);
    // Runs even when no provider took the tap, so a row does not stay highlighted.
    if (tableView != nullptr)
        tableView->deselectRowAtIndexPath(indexPath, true);
}
