#pragma once
// Groups of layer changes made together. Inside a transaction with actions disabled, property changes of layers
// take effect without the implicit animations they would otherwise start; the animation duration sets the
// length of those implicit animations. Transactions nest; a setting made in an inner one holds until its commit,
// and one not made there is the outer one's. Main thread only.
class CATransaction
{
public:
    static void begin();
    /// Ends the innermost transaction begun; with none open, clears the settings made outside any.
    static void commit();

    static bool disableActions();
    static void setDisableActions(bool disable);
    /// 0.25 s unless set.
    static double animationDuration();
    static void setAnimationDuration(double seconds);
};
