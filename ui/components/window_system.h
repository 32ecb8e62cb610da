#pragma once

class QWidget;

namespace korvala::components {

// Sends what Qt has queued for the window system now, instead of when the event loop next runs.
// A scan holds the loop, and what it changes meanwhile (the caption) must be seen at once.
void FlushWindowSystem();

// Asks the window manager to let the user move and close `window` and nothing else: no resizing,
// minimising or maximising. For a fixed-size window with only a close button, for which Qt still
// asks for resizing. Does nothing where there is no window manager to ask (off screen); on X11 it
// is asked each time the window is shown, before it is mapped, so that it is read on mapping.
void OfferMoveAndCloseOnly(QWidget& window);

// Whether the X server `display` names ("" for DISPLAY's) takes a connection. Qt aborts when the
// one it is to use does not; a program that asks first can say so plainly. True where the program
// is built without X11, which leaves the question to Qt.
bool CanOpenX11Display(const char* display);

}  // namespace korvala::components
