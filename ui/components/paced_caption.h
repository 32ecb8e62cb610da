#pragma once

#include <string_view>

#include "ui/shared/caption_pacer.h"

namespace korvala::components {

class TForm;

// The progress sink of a form's caption during a scan, which holds the event loop. Lines come
// for every entry; one a display frame at most becomes the form's caption (see CaptionPacer), and
// that one reaches the window system at once, the connection flushed instead of waiting for the
// loop. A window manager that draws every caption it is given then keeps up, and what the window
// shows is never more than a frame behind the walk. When the sink goes, also by an error, the last
// line becomes the caption, so that Qt's title and the window system's are the last line before
// the results window or the error box appears.
class PacedCaption {
public:
    explicit PacedCaption(TForm& form, CaptionPacer::Clock clock = &CaptionPacer::Now);

    // `line` is in the system's encoding and is shown decoded.
    void Set(std::string_view line) { pacer_.Offer(line); }

private:
    void HandOver(std::string_view line);

    TForm& form_;
    CaptionPacer pacer_;  // last: its destructor hands over through form_
};

}  // namespace korvala::components
