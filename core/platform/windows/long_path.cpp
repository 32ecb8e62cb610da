/*
 * Converts between ordinary full paths and their "\\?\" form by looking at the prefix alone; only
 * FullPathOf asks the system.
 */
#include "long_path.h"

#include <windows.h>

namespace korvala {

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

}  // namespace

std::wstring LongForm(std::wstring_view fullPath) {
    if (fullPath.starts_with(kLongPrefix)) {
        return std::wstring(fullPath);
    }
    // Tested before the UNC case, since a device path begins with two backslashes too: "\\.\COM1"
    // becomes "\\?\COM1", not a path under UNC.
    if (fullPath.starts_with(kDevicePrefix)) {
        return std::wstring(kLongPrefix).append(fullPath.substr(kDevicePrefix.size()));
    }
    if (fullPath.starts_with(L"\\\\")) {
        return std::wstring(kLongPrefix).append(L"UNC\\").append(fullPath.substr(2));
    }
    return std::wstring(kLongPrefix).append(fullPath);
}

std::wstring WithoutLongForm(std::wstring_view longPath) {
    if (!longPath.starts_with(kLongPrefix)) {
        return std::wstring(longPath);
    }
    longPath.remove_prefix(kLongPrefix.size());
    if (longPath.starts_with(L"UNC\\")) {
        // "\\?\UNC\server\share" is "UNC\server\share" by now; dropping four characters and
        // putting two backslashes in front gives "\\server\share".
        return std::wstring(L"\\\\").append(longPath.substr(4));
    }
    return std::wstring(longPath);
}

std::wstring FullPathOf(const std::wstring& path) {
    if (path.starts_with(kLongPrefix)) {
        return path;
    }
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return {};
        }
        // On success the length leaves out the NUL and so is below the buffer's size; otherwise it
        // is the size needed, and the call is repeated.
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);  // the size it needs, its NUL included
    }
}

bool FitsAsCurrentDirectory(std::wstring_view fullPath) {
    // With MAX_PATH at 260, a path of 258 characters fits and one of 259 does not.
    return fullPath.size() + 1 < MAX_PATH;
}

void AppendName(std::wstring& path, std::wstring_view name) {
    if (path.empty() || path.back() != L'\\') {
        path += L'\\';
    }
    path += name;
}

}  // namespace korvala
