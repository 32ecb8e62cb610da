#pragma once

#include <stdexcept>
#include <string>

namespace korvala {

// Every failure the program reports is one of these. The message is the text the user reads;
// programs catch Exception (and std::exception for the library's own) in one place only.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file-system operation failed. Carries the system's error number (errno, or GetLastError() on
// Windows), from which the message follows, and, where the failure concerns one, the full path of
// the directory or entry that failed: the message stays the system's own, and a front end that
// names the place (the command line) takes it from Path().
class EInOutError : public Exception {
public:
    explicit EInOutError(int errorCode, std::string path = {});

    // The failure at a path the user gave, which names the place even when it is empty: "" names
    // no file, and is reported as the path it is.
    static EInOutError AtGivenPath(int errorCode, std::string path);

    int ErrorCode() const noexcept { return errorCode_; }
    // UTF-8 on Windows, the system's bytes elsewhere; empty when no one place failed (a write to
    // standard output), or for the empty path given (see NamesPath).
    const std::string& Path() const noexcept { return path_; }
    // Whether Path() names the place that failed: a path not empty, or any path the user gave.
    bool NamesPath() const noexcept { return namesPath_; }

private:
    int errorCode_;
    std::string path_;
    bool namesPath_;
};

// A counter or a byte sum would have gone past the range of its type.
class EIntOverflow : public Exception {
public:
    EIntOverflow();
};

// The message of an I/O error with the given system error number, by its condition: "File not
// found", "Invalid filename", "Too many open files", "File access denied", or "I/O error N".
std::string InOutErrorMessage(int errorCode);

// The message to show for any error that reaches a program's error report: the system's own for
// ours, "Out of memory" for an allocation that failed, the library's text for anything else.
std::string ErrorMessageOf(const std::exception& error);

}  // namespace korvala
