#pragma once
// A hi-res list screen over its data class: the sections, heads and rows come from the data; a library change
// ("VRLHiResSongsUpdated", from any queue) pops the stack when the data says so (unless the screen on top is an
// album or artist screen that still has a song), rebuilds and reloads the table on the main thread; row artwork is
// fetched on the data's serial queue and applied on the main thread only to a cell that still carries the row's ticket.
// The list pattern it builds on is its Base: the plain list, or a shape of it such as the album tracks screen.
#include "app/browser/VRLArtworkTicket.h"
#include "app/browser/VRLHiResListData.h"
#include "app/browser/VRLLibraryListViewController.h"

#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

template <typename Data, typename Base = VRLLibraryListViewController> class VRLHiResListViewController : public Base
{
public:
    Data& data() const { return *model; }

    void viewDidLoad() override
    {
        Base::viewDidLoad();
        // Screens whose data does not observe from its creation observe from here on.
        if (!model->isObservingLibrary())
            model->startObservingLibrary();
    }
    void loadData() override { model->loadData(); }

protected:
    template <typename... BaseArguments>
    explicit VRLHiResListViewController(std::unique_ptr<Data> data, BaseArguments&&... arguments)
        : Base(std::forward<BaseArguments>(arguments)...), model(std::move(data))
    {
        model->setPopToRootHandler([this] { this->popToRootUnlessTopStays(); });
        model->setReloadHandler([this] { this->reloadTable(); });
    }

    NSInteger numberOfSections() const override { return model->numberOfSections(); }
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
    double headerHeight(NSInteger section) const override { return model->heightForHeader(section); }
    void dropData() override
    {
        if constexpr (requires(Data & d) { d.dropAll(); })
            model->dropAll();
        else if constexpr (requires(Data & d) { d.dropData(); })
            model->dropData();
    }

    /// Shows the default image in the view now, then asks the library for the song's artwork on the serial queue;
    /// the image reaches the view only while the ticket's holder still carries the ticket issued here. With
    /// fallBack, the default is set again when the library has no artwork.
    void loadArtwork(const std::shared_ptr<VRLArtworkTicket>& holder, const std::shared_ptr<UIImageView>& view,
                     const SongProperty* song, const std::string& defaultImage, bool showDefault, bool fallBack)
    {
        std::shared_ptr<UIImage> placeholder = UIImage::imageNamed(defaultImage);
        if (showDefault)
            view->setImage(placeholder);
        if (song == nullptr) {
            holder->invalidate();
            return;
        }
        const VRLArtworkTicket::Ticket ticket = holder->issue(song->identifier());
        const CGSize size = view->bounds().size;
        juce::Image fallback = fallBack && placeholder != nullptr ? placeholder->juceImage() : juce::Image();
        std::weak_ptr<UIImageView> weakView = view;
        VRLArtworkTicket::request(holder, ticket, model->serialQueue(), model->library(),
                                  ArtworkSize{size.width, size.height}, std::move(fallback),
                                  [weakView, size](const juce::Image& image) {
                                      if (std::shared_ptr<UIImageView> v = weakView.lock())
                                          v->setImage(UIImage::imageWithJuceImage(image, imageScale(image, size)));
                                  });
    }

    /// The pixels per point of an image fetched for a view of the size.
    static double imageScale(const juce::Image& image, CGSize size)
    {
        if (size.width <= 0 || image.getWidth() <= 0)
            return 1.0;
        return std::max(1.0, image.getWidth() / size.width);
    }

    std::unique_ptr<Data> model;
};
