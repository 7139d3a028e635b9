// Rectangle helpers and affine transforms against hand-worked values.
#include "platform/ui/CALayer.h"
#include "platform/ui/CATransform3D.h"
#include "platform/ui/CGAffineTransform.h"
#include "platform/ui/CGGeometry.h"
#include "platform/ui/CGPath.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

void expectPoint(CGPoint p, double x, double y)
{
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

void expectRect(const CGRect& r, double x, double y, double w, double h)
{
    EXPECT_NEAR(r.origin.x, x, 1e-9);
    EXPECT_NEAR(r.origin.y, y, 1e-9);
    EXPECT_NEAR(r.size.width, w, 1e-9);
    EXPECT_NEAR(r.size.height, h, 1e-9);
}

TEST(CGAffineTransform, ConcatAppliesTheFirstTransformFirst)
{
    const auto t = CGAffineTransformConcat(CGAffineTransformMakeTranslation(10, 20), CGAffineTransformMakeScale(2, 3));
    // (1, 1) -> (11, 21) -> (22, 63)
    expectPoint(CGPointApplyAffineTransform({1, 1}, t), 22, 63);
    const auto u = CGAffineTransformConcat(CGAffineTransformMakeScale(2, 3), CGAffineTransformMakeTranslation(10, 20));
    // (1, 1) -> (2, 3) -> (12, 23)
    expectPoint(CGPointApplyAffineTransform({1, 1}, u), 12, 23);
}

TEST(CGAffineTransform, TranslateScaleAndRotateActBeforeTheGivenTransform)
{
    // Translating a scale: the translation happens in the scale's input space.
    expectPoint(
        CGPointApplyAffineTransform({1, 1}, CGAffineTransformTranslate(CGAffineTransformMakeScale(2, 3), 10, 20)), 22,
        63);
    expectPoint(
        CGPointApplyAffineTransform({1, 1}, CGAffineTransformScale(CGAffineTransformMakeTranslation(10, 20), 2, 3)), 12,
        23);
    // Rotating a translation by a quarter turn: (1, 0) -> (0, 1) -> (10, 21).
    expectPoint(CGPointApplyAffineTransform(
                    {1, 0}, CGAffineTransformRotate(CGAffineTransformMakeTranslation(10, 20), std::numbers::pi / 2)),
                10, 21);
}

TEST(CGAffineTransform, PositiveRotationTurnsClockwiseOnScreen)
{
    // With y pointing down, the x axis turns towards +y: (1, 0) -> (0, 1), and (0, 1) -> (-1, 0).
    const auto r = CGAffineTransformMakeRotation(std::numbers::pi / 2);
    expectPoint(CGPointApplyAffineTransform({1, 0}, r), 0, 1);
    expectPoint(CGPointApplyAffineTransform({0, 1}, r), -1, 0);
}

TEST(CGAffineTransform, InvertUndoesTheTransform)
{
    const auto inv = CGAffineTransformInvert(CGAffineTransformMake(2, 0, 0, 4, 10, 20));
    // x' = 2x + 10, y' = 4y + 20 inverts to x = x'/2 - 5, y = y'/4 - 5.
    EXPECT_NEAR(inv.a, 0.5, 1e-12);
    EXPECT_NEAR(inv.d, 0.25, 1e-12);
    EXPECT_NEAR(inv.tx, -5, 1e-12);
    EXPECT_NEAR(inv.ty, -5, 1e-12);
    const auto t = CGAffineTransformRotate(CGAffineTransformMakeTranslation(7, -3), 0.7);
    const auto back = CGPointApplyAffineTransform(CGPointApplyAffineTransform({3, 5}, t), CGAffineTransformInvert(t));
    expectPoint(back, 3, 5);
    // A transform that cannot be inverted comes back unchanged.
    const auto flat = CGAffineTransformMakeScale(0, 1);
    EXPECT_EQ(CGAffineTransformInvert(flat), flat);
}

TEST(CGAffineTransform, RectGoesToTheBoundingBoxOfItsCorners)
{
    // A 2 x 2 square turned by 45 degrees about the origin spans x from -sqrt2 to sqrt2 and y from 0 to 2 sqrt2.
    const auto r =
        CGRectApplyAffineTransform(CGRectMake(0, 0, 2, 2), CGAffineTransformMakeRotation(std::numbers::pi / 4));
    expectRect(r, -std::sqrt(2.0), 0, 2 * std::sqrt(2.0), 2 * std::sqrt(2.0));
    // Sizes are vectors: translation does not move them.
    const auto s =
        CGSizeApplyAffineTransform({3, 4}, CGAffineTransformTranslate(CGAffineTransformMakeScale(2, 1), 50, 50));
    EXPECT_EQ(s, (CGSize{6, 4}));
}

TEST(CGGeometry, InsetOffsetAndEdges)
{
    const CGRect r = CGRectMake(10, 20, 100, 50);
    expectRect(CGRectInset(r, 5, 10), 15, 30, 90, 30);
    expectRect(CGRectInset(r, -2, -3), 8, 17, 104, 56);
    EXPECT_TRUE(CGRectIsNull(CGRectInset(r, 60, 0))); // nothing left
    expectRect(CGRectOffset(r, -10, 5), 0, 25, 100, 50);
    EXPECT_EQ(CGRectGetMidX(r), 60);
    EXPECT_EQ(CGRectGetMaxY(r), 70);
    // A negative size is read from the other corner.
    EXPECT_EQ(CGRectGetMinX(CGRectMake(10, 0, -4, 1)), 6);
    expectRect(UIEdgeInsetsInsetRect(r, UIEdgeInsetsMake(1, 2, 3, 4)), 12, 21, 94, 46);
}

TEST(CGGeometry, IntersectionUnionAndContainment)
{
    const CGRect a = CGRectMake(0, 0, 10, 10), b = CGRectMake(5, 5, 10, 10);
    expectRect(CGRectIntersection(a, b), 5, 5, 5, 5);
    expectRect(CGRectUnion(a, b), 0, 0, 15, 15);
    EXPECT_TRUE(CGRectIsNull(CGRectIntersection(a, CGRectMake(20, 20, 1, 1))));
    // Rectangles that touch meet in an empty rectangle, not the null one.
    const auto edge = CGRectIntersection(a, CGRectMake(10, 0, 5, 5));
    EXPECT_FALSE(CGRectIsNull(edge));
    EXPECT_TRUE(CGRectIsEmpty(edge));
    EXPECT_FALSE(CGRectIntersectsRect(a, CGRectMake(10, 0, 5, 5)));
    expectRect(CGRectUnion(CGRectNull, b), 5, 5, 10, 10);
    // The minimum edges belong to a rectangle, the maximum edges do not.
    EXPECT_TRUE(CGRectContainsPoint(a, {0, 0}));
    EXPECT_FALSE(CGRectContainsPoint(a, {10, 5}));
    EXPECT_TRUE(CGRectContainsPoint(a, {9.999, 9.999}));
    EXPECT_TRUE(CGRectContainsRect(a, CGRectMake(0, 0, 10, 10)));
    EXPECT_FALSE(CGRectContainsRect(a, b));
}

TEST(CGGeometry, IntegralTakesTheSmallestWholeRectangleAround)
{
    expectRect(CGRectIntegral(CGRectMake(0.5, 1.2, 2.3, 3.1)), 0, 1, 3, 4);
    expectRect(CGRectIntegral(CGRectMake(-0.5, -1.5, 1, 1)), -1, -2, 2, 2);
}

// Frame formulas mix single-precision constants into double arithmetic and truncate; the constants' float
// values carry through (40/34 as a float is a little above 40/34, so 34 x 40/34 rounds up to 41).
struct FloatFormula {
    const char* name;
    double value;
    double expected;
};

class SinglePrecisionFrames : public ::testing::TestWithParam<FloatFormula>
{
};

TEST_P(SinglePrecisionFrames, GiveTheDesignedWholeNumbers)
{
    EXPECT_EQ(GetParam().value, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Formulas, SinglePrecisionFrames,
                         ::testing::Values(FloatFormula{"TitleLine", std::ceil(CGFloat(34) * (40.0f / 34.0f)), 41},
                                           FloatFormula{"AlbumLine", std::ceil(CGFloat(15) * (6.0f / 5.0f)), 19},
                                           FloatFormula{"TransportBand", std::trunc(CGFloat(480) * 0.12375f), 59},
                                           FloatFormula{"WideFooterCell",
                                                        std::trunc((CGFloat(320) - CGFloat(568) * 0.564f) / 2), 0}),
                         testsupport::byName);

} // namespace

namespace
{

TEST(CATransform3D, RotationAboutZTurnsThePlaneLikeTheAffineRotation)
{
    const double angle = std::numbers::pi / 4 * 0.6;
    const auto flat = CATransform3DGetAffineTransform(CATransform3DMakeRotation(angle, 0, 0, 1));
    const auto expected = CGAffineTransformMakeRotation(angle);
    EXPECT_NEAR(flat.a, expected.a, 1e-12);
    EXPECT_NEAR(flat.b, expected.b, 1e-12);
    EXPECT_NEAR(flat.c, expected.c, 1e-12);
    EXPECT_NEAR(flat.d, expected.d, 1e-12);
    // Translate then scale, applied to (1, 1): (11, 21) then (22, 63), as the affine forms do.
    const auto t = CATransform3DConcat(CATransform3DMakeTranslation(10, 20, 0), CATransform3DMakeScale(2, 3, 1));
    expectPoint(CGPointApplyAffineTransform({1, 1}, CATransform3DGetAffineTransform(t)), 22, 63);
    // A layer given a 3D rotation draws with its plane part.
    auto layer = CALayer::layer();
    layer->setTransform(CATransform3DMakeRotation(std::numbers::pi / 2, 0, 0, 1));
    expectPoint(CGPointApplyAffineTransform({1, 0}, layer->affineTransform()), 0, 1);
    EXPECT_TRUE(CATransform3DIsIdentity(CATransform3DMakeRotation(1.0, 0, 0, 0)));
}

} // namespace

namespace
{

TEST(CGPath, ArcToPointRoundsTheCornerOrMeetsItWithRadiusZero)
{
    // Along the top to a corner at (10, 0) and down: a radius of 4 leaves the top at (6, 0) and reaches the
    // side at (10, 4).
    CGPath rounded;
    rounded.moveToPoint(0, 0);
    rounded.addArcToPoint(10, 0, 10, 10, 4);
    expectPoint(rounded.currentPoint(), 10, 4);
    rounded.addLineToPoint(10, 10);
    rounded.addLineToPoint(0, 10);
    rounded.closeSubpath();
    EXPECT_FALSE(rounded.containsPoint({9.5, 0.5})); // cut off by the arc
    EXPECT_TRUE(rounded.containsPoint({7, 3}));      // inside the arc (centre (6, 4), radius 4)
    EXPECT_TRUE(rounded.containsPoint({5, 0.5}));
    // Radius 0: a plain corner.
    CGPath square;
    square.moveToPoint(0, 0);
    square.addArcToPoint(10, 0, 10, 10, 0);
    expectPoint(square.currentPoint(), 10, 0);
    square.addLineToPoint(10, 10);
    square.addLineToPoint(0, 10);
    square.closeSubpath();
    EXPECT_TRUE(square.containsPoint({9.5, 0.5}));
}

TEST(CGPath, ArcSweepsByTheClockwiseFlag)
{
    // From angle 0 to pi/2 through increasing angles: a quarter through (r cos 45, r sin 45), below the centre.
    CGPath down;
    down.addArc(0, 0, 10, 0, std::numbers::pi / 2, false);
    const auto b = down.boundingBox();
    EXPECT_NEAR(b.origin.y, 0, 1e-4);
    EXPECT_GT(CGRectGetMaxY(b), 9.9);
    // The same ends with the flag set go the long way round through the top.
    CGPath around;
    around.addArc(0, 0, 10, 0, std::numbers::pi / 2, true);
    EXPECT_LT(around.boundingBox().origin.y, -9.9);
    EXPECT_LT(around.boundingBox().origin.x, -9.9);
}

} // namespace
