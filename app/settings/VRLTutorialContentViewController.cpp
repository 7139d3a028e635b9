/*
 * Builds the picture and text views once, then fills them from a fixed table of image names and
 * text keys. Loading the view turns the table into two parallel lists, localized texts and images,
 * and each appearance copies the entry at the page's own index into the views. Until the first
 * appearance both views are blank.
 */
#include "app/settings/VRLTutorialContentViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/UIFont.h"

namespace
{

struct Page {
    const char* image;
    const char* description;
};

// Row order is page order. numOfPages() is a separate constant that bounds the lookups below, so
// the table needs at least that many rows: change both together.
const Page kPages[] = {
    {"Tutorial_AddingASong1", "Description Adding a song 1"},
    {"Tutorial_AddingASong2", "Description Adding a song 2"},
    {"Tutorial_AboutEQ", "Description About EQ"},
    {"Tutorial_AboutDsdPlayback", "Description About DSD playback"},
    {"Tutorial_AppleWatchControl", "Description Apple Watch control"},
};

} // namespace

VRLTutorialContentViewController::VRLTutorialContentViewController(size_t pageIndex) : page(pageIndex) {}

const char* VRLTutorialContentViewController::imageNameForPage(size_t index)
{
    // An index past the last page, notFound included, gives an empty name rather than a read
    // outside the table.
    return index < numOfPages() ? kPages[index].image : "";
}

const char* VRLTutorialContentViewController::descriptionKeyForPage(size_t index)
{
    return index < numOfPages() ? kPages[index].description : "";
}

void VRLTutorialContentViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setupOutlets();
}

void VRLTutorialContentViewController::setupOutlets()
{
    UIView& root = *view();
    const CGRect b = root.bounds();
    const CGFloat minY = CGRectGetMinY(b), maxX = CGRectGetMaxX(b), width = b.size.width, height = b.size.height;
    root.setBackgroundColor(UIColor::clearColor());
    setEdgesForExtendedLayout(UIRectEdgeNone);

    picture = UIImageView::create(CGRectMake(maxX - width, minY, width, height));
    picture->setContentMode(UIViewContentModeScaleAspectFit);
    picture->setAutoresizingMask(UIViewAutoresizingNone);
    root.addSubview(picture);

    // The text starts 22 points down and gives up the same amount of height, so it ends at the
    // page's bottom edge: with minY 0 and height 480 it covers 22 to 480.
    text = UITextView::create(CGRectMake(maxX - width, minY + 22, width, height - (minY + 22)));
    text->setBackgroundColor(UIColor::clearColor());
    text->setFont(UIFont::fontWithName("HelveticaNeue", 12));
    text->setTextColor(UIColor::whiteColor());
    text->setTextAlignment(NSTextAlignmentCenter);
    text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root.addSubview(text);

    // Emptied first, so that building the views again would not append a second set and the list
    // positions keep matching page indexes.
    texts.clear();
    pictures.clear();
    const platform::Bundle& bundle = platform::Bundle::mainBundle();
    for (const Page& p : kPages) {
        texts.push_back(bundle.localizedString(p.description));
        pictures.push_back(UIImage::imageNamed(p.image));
    }
}

void VRLTutorialContentViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    updateImageAndTextWithPageIndex(page);
}

void VRLTutorialContentViewController::updateImageAndTextWithPageIndex(size_t index)
{
    if (text != nullptr)
        text->setText("");
    if (picture != nullptr)
        picture->setImage(nullptr);
    // The size checks also cover a call made before the view is loaded: the lists are still empty
    // then, so the method returns before it reaches the null text and picture pointers.
    if (index >= numOfPages() || index >= texts.size() || index >= pictures.size())
        return;
    text->setText(texts[index]);
    picture->setImage(pictures[index]);
}
