#include "paced_caption.h"

#include <windows.h>

#include "form.h"
#include "wide_text.h"

namespace korvala::win32 {

namespace {

// Wine sets a caption as X property changes that wait in its X connection's output buffer until
// the thread next looks at its message queue, which a scan's thread does not do: another client
// would see the captions in bursts as the buffer fills, about once a second. Asking where the
// cursor is makes Wine go to the X server, sending what waits, and takes no message off the
// queue; on Windows it only reads the cursor's place.
void SendCaptionNow() {
    POINT cursor;
    GetCursorPos(&cursor);
}

}  // namespace

PacedCaption::PacedCaption(TForm& form)
    : pacer_([&form](std::string_view line) noexcept {
          form.SetCaption(Widen(line));
          SendCaptionNow();
      }) {}

}  // namespace korvala::win32
