/*
 * Maps a few Windows error numbers to portable conditions through a fixed switch; a number with no
 * case, 0 included, comes back as Other.
 */
#include "core/platform/error_condition.h"

namespace korvala {

ErrorCondition ConditionOf(int systemError) {
    switch (systemError) {
        case 2:  // ERROR_FILE_NOT_FOUND
            return ErrorCondition::FileNotFound;
        case 3:  // ERROR_PATH_NOT_FOUND
            return ErrorCondition::PathNotFound;
        case 4:  // ERROR_TOO_MANY_OPEN_FILES
            return ErrorCondition::TooManyOpenFiles;
        case 5:  // ERROR_ACCESS_DENIED
            return ErrorCondition::AccessDenied;
        default:
            return ErrorCondition::Other;
    }
}

}  // namespace korvala
