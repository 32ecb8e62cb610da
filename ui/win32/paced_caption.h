#pragma once

#include <string_view>

#include "ui/shared/caption_pacer.h"

namespace korvala::win32 {

class TForm;

// The progress sink of a scan: sets a form's caption with the newest line at most once a display
// frame, and with the last line at once when it goes, also when an error passes through. The
// system draws a caption inside SetWindowTextW, so each line handed over is on the screen before
// the walk goes on; setting every one would cost more than the walk itself.
class PacedCaption {
public:
    explicit PacedCaption(TForm& form);

    // `line` is UTF-8.
    void Set(std::string_view line) { pacer_.Offer(line); }

private:
    CaptionPacer pacer_;
};

}  // namespace korvala::win32
