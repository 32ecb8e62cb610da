#pragma once

#include "errors.h"

namespace korvala {

// Adds in place and throws EIntOverflow instead of wrapping past the range of T.
template <typename T>
inline void CheckedAdd(T& sum, T addend) {
    if (__builtin_add_overflow(sum, addend, &sum)) {
        throw EIntOverflow();
    }
}

template <typename T>
inline void CheckedIncrement(T& counter) {
    CheckedAdd(counter, T{1});
}

}  // namespace korvala
