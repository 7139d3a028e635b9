#pragma once
// One page of the tutorial: a picture over the whole page with a short text laid over it from 22 points below the
// top. The texts and pictures of all five pages are loaded with the view; the page shows its own each time it is
// about to appear.
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UITextView.h"
#include "platform/ui/UIViewController.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class VRLTutorialContentViewController : public UIViewController
{
public:
    /// The index of no page.
    static constexpr size_t notFound = static_cast<size_t>(-1);

    explicit VRLTutorialContentViewController(size_t pageIndex);
    static std::shared_ptr<VRLTutorialContentViewController> initWithPageIndex(size_t pageIndex)
    {
        return std::make_shared<VRLTutorialContentViewController>(pageIndex);
    }

    /// The number of pages: 5.
    static size_t numOfPages() { return 5; }
    /// The bundle picture and the text key of a page (index below numOfPages()).
    static const char* imageNameForPage(size_t index);
    static const char* descriptionKeyForPage(size_t index);

    size_t pageIndex() const { return page; }
    UIImageView* imageView() const { return picture.get(); }
    UITextView* textView() const { return text.get(); }
    const std::vector<std::string>& descriptions() const { return texts; }
    const std::vector<std::shared_ptr<UIImage>>& images() const { return pictures; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    /// Clears the text and the picture; then, for an index up to 4, shows that page's.
    void updateImageAndTextWithPageIndex(size_t index);

private:
    void setupOutlets();

    size_t page;
    std::shared_ptr<UIImageView> picture;
    std::shared_ptr<UITextView> text;
    std::vector<std::string> texts;
    std::vector<std::shared_ptr<UIImage>> pictures;
};
