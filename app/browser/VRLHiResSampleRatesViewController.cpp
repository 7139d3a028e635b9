/*
 * Puts the sample-rate rows on the shared list screen. The options tell the base to load on each
 * appearance, setupCell fills a cell from the data object, and a tap turns the data's push request
 * into a screen. A path without a row gives empty texts and no push.
 */
#include "app/browser/VRLHiResSampleRatesViewController.h"

#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLHiResListPush.h"

namespace
{

VRLLibraryListViewController::Options sampleRatesOptions()
{
    VRLLibraryListViewController::Options options;
    options.rowHeight = VRLHiResSampleRatesViewController::kRowHeight;
    options.reuseIdentifier = VRLHiResSampleRatesViewController::kReuseIdentifier;
    options.cellStyle = UITableViewCellStyleSubtitle;
    options.loadsOnAppearance = true;
    return options;
}

} // namespace

VRLHiResSampleRatesViewController::VRLHiResSampleRatesViewController(SongLibrary& library)
    : VRLHiResListViewController(std::make_unique<VRLHiResSampleRatesData>(library), sampleRatesOptions())
{
}

std::shared_ptr<UITableViewCell> VRLHiResSampleRatesViewController::makeCell()
{
    return VRLArtistTableViewCell::create(UITableViewCellStyleSubtitle, kReuseIdentifier);
}

void VRLHiResSampleRatesViewController::setupCell(UITableViewCell& base, const NSIndexPath& indexPath)
{
    // The cast relies on makeCell creating the cells under this reuse identifier, so both must
    // name the same class.
    auto& cell = static_cast<VRLArtistTableViewCell&>(base);
    const std::optional<std::string> key = data().retrieveSampleRateString(indexPath.section(), indexPath.row());
    // Set even without a key, since a reused cell still carries the text of its former row.
    cell.artistLabel()->setText(key ? VRLHiResSampleRatesData::rateText(*key) : std::string());
    cell.descriptionLabel()->setText(data().retrieveSampleRateDescription(indexPath.section(), indexPath.row()));
    // The local pointer keeps the song alive while loadArtwork works with the raw one.
    SongPropertyPtr first = data().representativeSong(indexPath.section(), indexPath.row());
    loadArtwork(cell.artworkTicket(), cell.artwork(), first.get(), "ArtworkSamplingRates", true, true);
}

void VRLHiResSampleRatesViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    if (const std::optional<VRLHiResPushRequest> request =
            data().selectTableByIndex(indexPath.section(), indexPath.row()))
        pushChild(VRLHiResListPush::makeScreen(*request, data().library()), request->title);
}
