#include "errors.h"

#include <cerrno>

namespace korvala {

std::string InOutErrorMessage(int errorCode) {
    switch (errorCode) {
        case ENOENT:
            return "File not found";
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return "Invalid filename";
        case EMFILE:
        case ENFILE:
            return "Too many open files";
        case EACCES:
        case EPERM:
            return "File access denied";
        default:
            return "I/O error " + std::to_string(errorCode);
    }
}

EInOutError::EInOutError(int errorCode)
    : Exception(InOutErrorMessage(errorCode)), errorCode_(errorCode) {}

EIntOverflow::EIntOverflow() : Exception("Integer overflow") {}

}  // namespace korvala
