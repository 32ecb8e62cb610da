/*
 * Chooses the text a user sees for a failure: ConditionOf sorts a system error number into a
 * condition, which picks the message that EInOutError is built with.
 */
#include "errors.h"

#include <new>
#include <utility>

#include "platform/error_condition.h"

namespace korvala {

std::string InOutErrorMessage(int errorCode) {
    switch (ConditionOf(errorCode)) {
        case ErrorCondition::FileNotFound:
            return "File not found";
        case ErrorCondition::PathNotFound:
            return "Invalid filename";
        case ErrorCondition::TooManyOpenFiles:
            return "Too many open files";
        case ErrorCondition::AccessDenied:
            return "File access denied";
        case ErrorCondition::Other:
            break;
    }
    return "I/O error " + std::to_string(errorCode);
}

// namesPath_ reads the member, not the parameter, which has been moved from; this relies on path_
// being declared before it.
EInOutError::EInOutError(int errorCode, std::string path)
    : Exception(InOutErrorMessage(errorCode)),
      errorCode_(errorCode),
      path_(std::move(path)),
      namesPath_(!path_.empty()) {}

EInOutError EInOutError::AtGivenPath(int errorCode, std::string path) {
    EInOutError error(errorCode, std::move(path));
    // The constructor leaves this false for an empty path.
    error.namesPath_ = true;
    return error;
}

EIntOverflow::EIntOverflow() : Exception("Integer overflow") {}

std::string ErrorMessageOf(const std::exception& error) {
    // Tested by type, because what() would give the library's own wording.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return "Out of memory";
    }
    return error.what();
}

}  // namespace korvala
