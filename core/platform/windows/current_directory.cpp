#include "core/current_directory.h"

#include <windows.h>

#include <vector>

#include "core/errors.h"
#include "utf8.h"

namespace korvala {

void ChangeDirectory(const std::string& path) {
    if (!SetCurrentDirectoryW(WideFromUtf8(path).c_str())) {
        throw EInOutError(static_cast<int>(GetLastError()), path);
    }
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
