#include "core/platform/error_condition.h"

#include <cerrno>

namespace korvala {

ErrorCondition ConditionOf(int systemError) {
    switch (systemError) {
        case ENOENT:
            return ErrorCondition::FileNotFound;
        // Not a directory (or a link put in its place), or a path the system will not take.
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return ErrorCondition::PathNotFound;
        case EMFILE:
        case ENFILE:
            return ErrorCondition::TooManyOpenFiles;
        case EACCES:
        case EPERM:
            return ErrorCondition::AccessDenied;
        default:
            return ErrorCondition::Other;
    }
}

}  // namespace korvala
