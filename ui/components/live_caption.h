#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace korvala::components {

class TForm;
class X11TitleWriter;

// Sets a form's caption many times in a row while the event loop waits, each caption reaching
// the window system the moment it is set. On X11 each one goes straight onto the X connection
// (one request and a flush, no reply awaited) instead of through Qt, which costs ten times as much
// and piles up the server's property notifications until the loop runs again. When the run ends,
// also by an error, Qt's own title is brought up to the last caption.
class LiveCaption {
public:
    explicit LiveCaption(TForm& form);
    ~LiveCaption();
    LiveCaption(const LiveCaption&) = delete;
    LiveCaption& operator=(const LiveCaption&) = delete;

    // `caption` is in the system's encoding and is shown decoded.
    void Set(std::string_view caption);

private:
    TForm& form_;
    std::unique_ptr<X11TitleWriter> x11_;
    std::string last_;  // empty until the first caption: a progress line never is
};

}  // namespace korvala::components
