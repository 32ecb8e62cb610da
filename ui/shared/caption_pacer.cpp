#include "caption_pacer.h"

#include <utility>

namespace korvala {

CaptionPacer::CaptionPacer(HandOver handOver, Clock clock)
    : handOver_(std::move(handOver)), clock_(std::move(clock)) {}

CaptionPacer::~CaptionPacer() {
    Finish();
}

void CaptionPacer::Offer(std::string_view caption) {
    const TimePoint now = clock_();
    if (!handedOver_ || now - lastHandOver_ >= DisplayFrame) {
        HandOverNow(caption, now);
        return;
    }
    held_.assign(caption);
    holding_ = true;
}

void CaptionPacer::Finish() {
    if (holding_) {
        HandOverNow(held_, clock_());
    }
}

// The state is brought up to date first: a hand-over that throws leaves nothing held to hand over
// again from the destructor while the error passes.
void CaptionPacer::HandOverNow(std::string_view caption, TimePoint now) {
    holding_ = false;
    handedOver_ = true;
    lastHandOver_ = now;
    handOver_(caption);
}

}  // namespace korvala
