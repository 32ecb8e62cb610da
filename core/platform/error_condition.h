#pragma once

namespace korvala {

// The conditions a failed file-system call is reported by; each has its own message.
enum class ErrorCondition {
    FileNotFound,      // "File not found"
    PathNotFound,      // "Invalid filename"
    TooManyOpenFiles,  // "Too many open files"
    AccessDenied,      // "File access denied"
    Other,             // "I/O error N"
};

// Which condition the system's error number stands for: an errno on Linux, a GetLastError()
// value on Windows (2, 3, 4, 5).
ErrorCondition ConditionOf(int systemError);

}  // namespace korvala
