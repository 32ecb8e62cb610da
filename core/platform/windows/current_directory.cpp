#include "core/current_directory.h"

#include <windows.h>

#include <vector>

#include "core/errors.h"
#include "file_calls.h"
#include "listing.h"
#include "long_path.h"
#include "utf8.h"

namespace korvala {

void ChangeDirectory(const std::string& path) {
    if (path.empty()) {
        // Windows calls it an invalid name (ERROR_INVALID_NAME); it is a path that names no file,
        // and is reported as Linux reports it.
        throw EInOutError::AtGivenPath(ERROR_FILE_NOT_FOUND, path);
    }
    if (!SetCurrentDirectoryW(WideFromUtf8(path).c_str())) {
        throw EInOutError::AtGivenPath(static_cast<int>(GetLastError()), path);
    }
}

std::string EnterScanRoot(const std::string& path) {
    std::wstring full = FullPathOf(WideFromUtf8(path));
    if (full.empty() || FitsAsCurrentDirectory(full)) {
        ChangeDirectory(path);  // and a path the system makes nothing of fails here
        return CurrentDirectory();
    }
    if (const DWORD error = OpenToEnter(SystemFileCalls(), LongForm(full).c_str());
        error != ERROR_SUCCESS) {
        throw EInOutError::AtGivenPath(static_cast<int>(error), path);
    }
    // As the system reports a current directory: no separator at the end.
    while (full.size() > 3 && full.back() == L'\\') {
        full.pop_back();
    }
    return Utf8FromWide(full);
}

std::string CurrentDirectory() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) {
            throw EInOutError(static_cast<int>(GetLastError()));
        }
        if (length < buffer.size()) {
            return Utf8FromWide({buffer.data(), length});
        }
        buffer.resize(length + 1);  // the size it needs, its NUL included
    }
}

}  // namespace korvala
