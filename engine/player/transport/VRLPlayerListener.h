#pragma once
// Told when a file player leaves the playing state through its stop operations.
class VRLPlayerListener
{
public:
    virtual ~VRLPlayerListener() = default;

    virtual void playerDidStop() = 0;
    /// Never raised.
    virtual void playerSecondNotification() {}
};
