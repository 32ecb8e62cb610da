#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace korvala {

// The shortest time between two captions handed to the window system: one frame of a 60 Hz
// display. A screen shows no more than that, and a window manager that reads and draws every
// caption it is given falls behind when it is given more.
inline constexpr std::chrono::milliseconds DisplayFrame{16};

// Paces a stream of captions, such as the walk's progress line for every entry, to what a screen
// can show, with no timer and no thread. Each caption is offered; one goes to the window system at
// once when at least a display frame has passed since the last one went (the first one always
// goes), and otherwise it is held, the newest replacing the one held before. The held one goes
// with the next caption offered after the frame has passed, or when the pacer finishes. So what
// the window shows is never more than a frame behind the caller, unless the caller itself waits
// between two captions, and the window system gets at most one caption a frame.
//
//   CaptionPacer pacer([&window](std::string_view line) { window.SetCaption(line); });
//   RunScan(root, [&pacer](std::string_view line) { pacer.Offer(line); }, separators);
//   pacer.Finish();  // optional: the destructor finishes too, also when RunScan throws
//
// Not thread-safe: offer and finish on one thread.
class CaptionPacer {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Reads a monotonic clock; tests give one of their own.
    using Clock = std::function<TimePoint()>;
    // Makes a caption visible, at once; the view is valid only during the call. Called from the
    // destructor too, so it must not throw.
    using HandOver = std::function<void(std::string_view caption)>;

    explicit CaptionPacer(HandOver handOver, Clock clock = &std::chrono::steady_clock::now);
    // Finishes: a held caption is handed over.
    ~CaptionPacer();
    CaptionPacer(const CaptionPacer&) = delete;
    CaptionPacer& operator=(const CaptionPacer&) = delete;

    // Hands `caption` over now if a frame has passed since the last hand-over (or there was
    // none), and holds a copy of it otherwise.
    void Offer(std::string_view caption);

    // Hands over the held caption, if any, so that the last caption offered is the one shown.
    // Offering may go on afterwards, paced from this hand-over.
    void Finish();

private:
    void HandOverNow(std::string_view caption, TimePoint now);

    HandOver handOver_;
    Clock clock_;
    std::string held_;  // keeps its capacity, so holding allocates only while captions grow
    bool holding_ = false;
    bool handedOver_ = false;
    TimePoint lastHandOver_{};
};

}  // namespace korvala
