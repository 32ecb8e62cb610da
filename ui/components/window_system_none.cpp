#include "window_system.h"

namespace korvala::components {

// Built without the X11 client library: Qt's other platforms need neither.
void FlushWindowSystem() {}

void OfferMoveAndCloseOnly(QWidget& /*window*/) {}

bool CanOpenX11Display(const char* /*display*/) {
    return true;
}

}  // namespace korvala::components
