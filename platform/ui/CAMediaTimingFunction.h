#pragma once
// Timing curves of animations: a cubic Bezier from (0, 0) to (1, 1) through two control points maps the elapsed
// fraction of an animation's duration (x) to the fraction of its change shown (y).
#include <memory>
#include <string>

inline const std::string kCAMediaTimingFunctionLinear = "linear";
inline const std::string kCAMediaTimingFunctionEaseIn = "easeIn";
inline const std::string kCAMediaTimingFunctionEaseOut = "easeOut";
inline const std::string kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline const std::string kCAMediaTimingFunctionDefault = "default";

class CAMediaTimingFunction
{
public:
    /// The curve with control points (x1, y1) and (x2, y2); x1 and x2 are kept within 0..1 so that the curve is
    /// a function of x.
    CAMediaTimingFunction(double x1, double y1, double x2, double y2);

    /// One of the named curves; an unknown name gives the linear one.
    static std::shared_ptr<CAMediaTimingFunction> functionWithName(const std::string& name);
    static std::shared_ptr<CAMediaTimingFunction> functionWithControlPoints(double x1, double y1, double x2, double y2)
    {
        return std::make_shared<CAMediaTimingFunction>(x1, y1, x2, y2);
    }

    /// The control point 1 or 2 (0 and 3 are the ends).
    void getControlPointAtIndex(int index, double point[2]) const;

    /// y for an elapsed fraction x (clamped to 0..1).
    double valueAtFraction(double x) const;

private:
    double x1, y1, x2, y2;
};
