#include "ui/shared/caption_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvala {
namespace {

using namespace std::chrono_literals;
using TimePoint = CaptionPacer::TimePoint;

// A clock that stands still until the test moves it, and the captions handed over, each with the
// time it went.
struct Screen {
    TimePoint now{};
    struct Shown {
        std::string caption;
        TimePoint at;
    };
    std::vector<Shown> shown;

    CaptionPacer Pacer() {
        return CaptionPacer(
            [this](std::string_view caption) {
                shown.push_back({std::string(caption), now});
            },
            [this] { return now; });
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const Shown& s : shown) {
            captions.push_back(s.caption);
        }
        return captions;
    }
};

using Captions = std::vector<std::string>;

TEST(CaptionPacer, HandsOverTheFirstAtOnceAndHoldsTheNewestUntilAFrameHasPassed) {
    Screen screen;
    CaptionPacer pacer = screen.Pacer();

    pacer.Offer("1");
    EXPECT_EQ(screen.Captions(), Captions({"1"}));
    screen.now += 5ms;
    pacer.Offer("2");
    screen.now += DisplayFrame - 5ms - 1ns;
    pacer.Offer("3");
    EXPECT_EQ(screen.Captions(), Captions({"1"})) << "a nanosecond short of a frame";

    screen.now += 1ns;
    pacer.Offer("4");
    EXPECT_EQ(screen.Captions(), Captions({"1", "4"})) << "the newest goes, the held one never";

    // A long wait between two captions: the next one goes at once.
    screen.now += 10s;
    pacer.Offer("5");
    EXPECT_EQ(screen.Captions(), Captions({"1", "4", "5"}));
}

TEST(CaptionPacer, FinishingHandsOverTheHeldCaptionOnceAndNothingElse) {
    Screen screen;
    {
        CaptionPacer pacer = screen.Pacer();
        pacer.Finish();
        EXPECT_TRUE(screen.shown.empty()) << "nothing offered, nothing shown";

        pacer.Offer("1");
        pacer.Finish();
        EXPECT_EQ(screen.Captions(), Captions({"1"})) << "already shown";

        pacer.Offer("2");
        pacer.Offer("3");
        pacer.Finish();
        pacer.Finish();
        EXPECT_EQ(screen.Captions(), Captions({"1", "3"}));

        // Paced from the last hand-over, also when that was the finish's.
        screen.now += DisplayFrame - 1ms;
        pacer.Offer("4");
    }
    EXPECT_EQ(screen.Captions(), Captions({"1", "3", "4"})) << "the destructor finishes";
}

// The walk ends with an error thrown through the sink's caller: the caption shown is still the
// last one offered, before anyone catches the error.
TEST(CaptionPacer, AnErrorEndingTheCallerStillLeavesTheLastCaptionShown) {
    Screen screen;
    std::vector<std::string> shownWhenCaught;
    try {
        CaptionPacer pacer = screen.Pacer();
        for (int i = 1; i <= 3; ++i) {
            pacer.Offer(std::to_string(i));
        }
        throw std::runtime_error("File access denied");
    } catch (const std::runtime_error&) {
        shownWhenCaught = screen.Captions();
    }
    EXPECT_EQ(shownWhenCaught, Captions({"1", "3"}));
}

// A hand-over that fails is not tried again for the same caption when the error leaves.
TEST(CaptionPacer, AHandOverThatThrowsIsNotRepeatedByTheDestructor) {
    int calls = 0;
    EXPECT_THROW(
        {
            CaptionPacer pacer(
                [&calls](std::string_view) {
                    ++calls;
                    throw std::runtime_error("no window");
                },
                [] { return TimePoint{}; });
            pacer.Offer("1");
        },
        std::runtime_error);
    EXPECT_EQ(calls, 1);
}

// A long walk of evenly spaced entries, the clock moved by the test.
struct Walk {
    const char* name;
    std::chrono::nanoseconds betweenEntries;
    int entries;
};

void PrintTo(const Walk& walk, std::ostream* out) {
    *out << walk.name;
}

class CaptionPacerRate : public ::testing::TestWithParam<Walk> {};

// At most one caption a frame, never a caption more than a frame older than the newest entry, and
// the last entry's caption shown at the end.
TEST_P(CaptionPacerRate, HandsOverAtMostOneAFrameAndNeverFallsAFrameBehind) {
    const Walk walk = GetParam();
    Screen screen;
    {
        CaptionPacer pacer = screen.Pacer();
        TimePoint lastShownOffered{};
        for (int entry = 1; entry <= walk.entries; ++entry) {
            if (entry > 1) {
                screen.now += walk.betweenEntries;
            }
            const std::size_t before = screen.shown.size();
            pacer.Offer(std::to_string(entry));
            if (screen.shown.size() != before) {
                lastShownOffered = screen.now;
            }
            ASSERT_LT(screen.now - lastShownOffered, DisplayFrame) << "entry " << entry;
        }
    }
    ASSERT_FALSE(screen.shown.empty());
    EXPECT_EQ(screen.shown.back().caption, std::to_string(walk.entries));
    for (std::size_t i = 1; i + 1 < screen.shown.size(); ++i) {
        EXPECT_GE(screen.shown[i].at - screen.shown[i - 1].at, DisplayFrame) << "hand-over " << i;
    }
    const auto duration = walk.betweenEntries * (walk.entries - 1);
    const auto mostFrames = duration / DisplayFrame + 2;  // the first and the finish's
    EXPECT_LE(static_cast<long long>(screen.shown.size()), static_cast<long long>(mostFrames));
    if (walk.betweenEntries >= DisplayFrame) {
        EXPECT_EQ(static_cast<int>(screen.shown.size()), walk.entries) << "each one at once";
    } else {
        // Entries come faster than frames: a caption every frame or so, not fewer.
        EXPECT_GE(static_cast<long long>(screen.shown.size()),
                  static_cast<long long>(duration / (DisplayFrame + walk.betweenEntries)));
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, CaptionPacerRate,
                         ::testing::Values(Walk{"WideTreeOnAFastDisk", 2500ns, 1'000'000},
                                           Walk{"OneEntryAMillisecond", 1ms, 5'000},
                                           Walk{"JustUnderAFrame", DisplayFrame - 1ns, 200},
                                           Walk{"ExactlyAFrame", DisplayFrame, 200},
                                           Walk{"SlowerThanFrames", 40ms, 100}),
                         [](const ::testing::TestParamInfo<Walk>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace korvala
