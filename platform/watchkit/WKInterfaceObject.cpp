/*
 * Counts updates and requests repaints; setHidden counts even when visibility stays the same.
 */
#include "platform/watchkit/WKInterfaceObject.h"

namespace watchkit
{

void WKInterfaceObject::setHidden(bool hidden)
{
    setVisible(!hidden);
    noteUpdate();
}

void WKInterfaceObject::noteUpdate()
{
    ++updates;
    repaint();
}

} // namespace watchkit
