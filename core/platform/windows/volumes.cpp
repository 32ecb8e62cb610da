#include "core/platform/volumes.h"

#include <windows.h>

#include "core/counted_names.h"
#include "find_handle.h"
#include "utf8.h"

namespace korvala {

namespace {

// The drive's label, or nothing when it has none or is not ready (an empty card reader).
bool ReadyWithLabel(const wchar_t* root, std::string& label) {
    wchar_t name[MAX_PATH + 1] = {};
    // No message box for a drive without a medium.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    const BOOL ready =
        GetVolumeInformationW(root, name, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0);
    SetErrorMode(previous);
    label = ready ? Utf8FromWide(name) : std::string();
    return ready;
}

}  // namespace

std::vector<Volume> BrowsableVolumes() {
    std::vector<Volume> volumes;
    const DWORD drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        if ((drives & (DWORD{1} << letter)) == 0) {
            continue;
        }
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + letter), L':', L'\\', L'\0'};
        std::string label;
        if (ReadyWithLabel(root, label)) {
            volumes.push_back({Utf8FromWide(root), label});
        }
    }
    return volumes;
}

std::vector<std::string> SubdirectoryNames(const std::string& directory) {
    std::vector<std::string> names;
    std::wstring pattern = WideFromUtf8(directory);
    if (!pattern.empty() && pattern.back() != L'\\') {
        pattern += L'\\';
    }
    pattern += L"*.*";
    WIN32_FIND_DATAW data;
    const FindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                           FindExSearchLimitToDirectories, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
    if (!find.Valid()) {
        return names;
    }
    do {
        // A junction or a directory symbolic link is listed as a directory with a reparse point,
        // and is one to open: unlike the walk, the list follows it.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            continue;
        }
        std::string name = Utf8FromWide(data.cFileName);
        if (!IsSelfOrParentName(name)) {
            names.push_back(std::move(name));
        }
    } while (FindNextFileW(find.Get(), &data));
    return names;
}

}  // namespace korvala
