#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "errors.h"
#include "scan.h"

namespace korvala {

// Where a directory stands in its parent's listing, and in its parent's, and so on up to the
// root: the index of its entry among those of the listing (every entry the system gave, in the
// order it gave them), one for each directory below the root. Compared as words, two of them
// come in the order the one-thread walk, depth first and pre-order in listing order, meets the
// directories.
using ListingPositions = std::vector<std::uint32_t>;

// A directory a parallel walk that keeps going counted but could not enter, with its place in
// the order the one-thread walk would have met it.
struct LeftOutDirectory {
    ListingPositions positions;
    EInOutError error;  // naming it
};

// Adds the errors of what the workers of a walk that keeps going left out (each worker's in no
// order) to `skipped`, in the one-thread walk's order.
template <typename Workers>
void AddInWalkOrder(const Workers& workers, SkippedDirectories& skipped) {
    std::vector<LeftOutDirectory> all;
    for (const auto& worker : workers) {
        std::vector<LeftOutDirectory>& some = worker->LeftOut();
        std::move(some.begin(), some.end(), std::back_inserter(all));
    }
    std::sort(all.begin(), all.end(), [](const LeftOutDirectory& a, const LeftOutDirectory& b) {
        return a.positions < b.positions;
    });
    for (LeftOutDirectory& directory : all) {
        skipped.push_back(std::move(directory.error));
    }
}

}  // namespace korvala
