// Micro-benchmarks of the texts: the progress line, made for every counted entry of a walk, and
// the number texts and result lines, made once per scan.
//
//   build/bench/korvala-micro [--benchmark_filter=Progress]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/decimal.h"
#include "core/number_text.h"
#include "core/scan.h"
#include "core/scan_texts.h"
#include "core/separators.h"

namespace {

const korvala::Separators kSeparators;
// As long as the roots of the benchmark trees.
constexpr std::string_view kRoot = "/tmp/korvala-bench/wide";

// Ordinals and totals move on between lines as in a walk of small files, so the digit counts
// change as they would.
void ProgressLineBuild(benchmark::State& state) {
    korvala::ProgressLineBuilder builder(kRoot, kSeparators);
    std::int32_t ordinal = static_cast<std::int32_t>(state.range(0));
    std::int64_t total = state.range(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(builder.Build(ordinal, total));
        ++ordinal;
        total += 2047;
    }
}
BENCHMARK(ProgressLineBuild)
    ->ArgNames({"ordinal", "total"})
    ->Args({1, 0})
    ->Args({500'000, 1'000'000'000})
    ->Args({1'000'000'000, 900'000'000'000'000})
    // From 10^15 bytes on, the total is written in scientific form.
    ->Args({1'000'000'000, 1'000'000'000'000'000});

// What the walk pays per counted entry beyond its system calls: building the line and handing it
// through the ProgressSink to a sink that discards it, as korvala-scan without --progress does.
void ProgressLineHandOver(benchmark::State& state) {
    korvala::ProgressLineBuilder builder(kRoot, kSeparators);
    const korvala::ProgressSink sink = [](std::string_view line) {
        benchmark::DoNotOptimize(line.data());
    };
    const korvala::ProgressSink& progress = sink;
    std::int32_t ordinal = 500'000;
    std::int64_t total = 1'000'000'000;
    for (auto _ : state) {
        if (progress) {
            progress(builder.Build(ordinal, total));
        }
        ++ordinal;
        total += 2047;
    }
}
BENCHMARK(ProgressLineHandOver);

// The one-off form, with an allocation per line.
void ProgressCaption(benchmark::State& state) {
    std::int32_t ordinal = 500'000;
    std::int64_t total = 1'000'000'000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(korvala::ProgressCaption(kRoot, ordinal, total, kSeparators));
        ++ordinal;
        total += 2047;
    }
}
BENCHMARK(ProgressCaption);

void FormatGeneralInteger(benchmark::State& state) {
    const std::int64_t value = state.range(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(korvala::FormatGeneral(value, kSeparators));
    }
}
BENCHMARK(FormatGeneralInteger)
    ->ArgName("value")
    ->Arg(0)
    ->Arg(2'047'730'458)
    ->Arg(999'999'999'999'999)
    ->Arg(1'234'567'890'123'456'789);

// Result line 3: bytes / 1024, expanded exactly and rounded to two decimals.
void FormatNumberKilobytes(benchmark::State& state) {
    const std::int64_t bytes = state.range(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            korvala::FormatNumber(korvala::Decimal::FromQuotient(bytes, 1024), 12, 2, kSeparators));
    }
}
BENCHMARK(FormatNumberKilobytes)
    ->ArgName("bytes")
    ->Arg(1536)
    ->Arg(2'047'730'458)
    ->Arg(9'223'372'036'854'775'807);

void ResultLines(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            korvala::ResultLines(1000, 1'000'000, 2'047'730'458, kRoot, kSeparators));
    }
}
BENCHMARK(ResultLines);

}  // namespace

BENCHMARK_MAIN();
