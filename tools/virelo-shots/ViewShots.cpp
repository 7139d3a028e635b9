#include "app/settings/VRLEQBackgroundView.h"
#include "app/settings/VRLEQCurveView.h"
#include "app/shell/VRLAutoScrollLabel.h"
#include "platform/ui/UIFont.h"
#include "tools/virelo-shots/ShotRegistry.h"

#include <cmath>

namespace virelo::shots
{

std::shared_ptr<UIView> makeEQCurveView(CGSize size)
{
    const double W = size.width, H = size.height;
    auto root = UIView::create(CGRectMake(0, 0, W, H));
    root->setBackgroundColor(UIColor::colorWithWhite(0.08, 1));
    const double bandHeight = std::trunc(H * 0.4);
    const float onGains[] = {-12, -9, -5.5f, -2, 0, 1.5f, 4, 7.5f, 10, 12};
    const float offGains[] = {3, 3, 2, 0, -1, -1, 0, 2, 3, 3};
    for (int row = 0; row < 2; ++row) {
        const CGRect frame = CGRectMake(0, 20 + row * (bandHeight + 20), W, bandHeight);
        root->addSubview(VRLEQBackgroundView::create(frame));
        auto curve = VRLEQCurveView::create(frame);
        for (size_t band = 0; band < 10; ++band)
            curve->setEQGain(row == 0 ? onGains[band] : offGains[band], band);
        curve->setOn(row == 0);
        root->addSubview(curve);
    }
    return root;
}

std::shared_ptr<UIView> makeAutoScrollLabelView(CGSize size)
{
    const double W = size.width, H = size.height;
    auto root = UIView::create(CGRectMake(0, 0, W, H));
    root->setBackgroundColor(UIColor::colorWithWhite(0.08, 1));
    const double margin = std::trunc(W * 0.05f);
    const auto title = UIColor::colorWithRed(86.0 / 255, 212.0 / 255, 253.0 / 255, 1);
    const auto grey = UIColor::colorWithWhite(234.0 / 255, 1);
    struct Line {
        const char* text;
        bool title;
        bool scrolling;
    };
    const Line lines[] = {
        {"Short title", true, false},
        {"A very long song title that does not fit on one line", true, false},
        {"A very long song title that does not fit on one line", true, true},
        {"Artist Name - An Album With A Rather Long Name (Deluxe Edition)", false, false},
        {"アーティスト名 - とても長いアルバムのタイトル（デラックス・エディション）", false, true},
    };
    double y = 30;
    for (const auto& line : lines) {
        const double height = line.title ? 41 : 24;
        auto label = VRLAutoScrollLabel::create(CGRectMake(margin, y, W - 2 * margin, height));
        label->setFont(UIFont::fontWithName(line.title ? "HelveticaNeue-Thin" : "HelveticaNeue", line.title ? 34 : 16));
        label->setTextColor(line.title ? title : grey);
        label->setLabelSpacing(static_cast<VRLAutoScrollLabel::NSInteger>(std::trunc(W * 0.25)));
        label->setFadeLength(4);
        label->setText(line.text);
        if (line.scrolling)
            label->enableShadow(); // both edges fade, as while the text moves
        root->addSubview(label);
        y += height + 24;
    }
    return root;
}

} // namespace virelo::shots
