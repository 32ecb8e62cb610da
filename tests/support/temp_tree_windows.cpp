/*
 * Builds throwaway directory trees for tests on Windows and removes them again. The constructor
 * makes a uniquely named root, the methods add to or change what lies under it by relative path,
 * and the destructor hands the root to RemoveTree. Relative paths go through Path and then Long,
 * so a tree may grow deeper than MAX_PATH. A step that fails while building throws through Check,
 * which stops the test at its setup.
 */
#include <windows.h>
#include <winioctl.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform/windows/utf8.h"
#include "temp_tree.h"

namespace korvala::testing {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": error " + std::to_string(GetLastError()));
}

void Check(bool ok, const std::string& what) {
    if (!ok) {
        Fail(what);
    }
}

// The "\\?\" form of a full path, which the system takes past MAX_PATH.
std::wstring Long(const std::string& path) {
    return L"\\\\?\\" + WideFromUtf8(path);
}

// The "\\?\" form is passed on without the usual path parsing, so a '/' in it would not act as a
// separator: "sub/f" has to become "sub\f" first.
std::string WithBackslashes(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

// CREATE_NEW makes this fail if the name is already there, so a test cannot overwrite its own file
// unnoticed.
void WriteFile(const std::wstring& path, std::int64_t size) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    Check(file != INVALID_HANDLE_VALUE, "CreateFileW " + Utf8FromWide(path));
    // Sizes up to and including 1,048,576 bytes are really written; one byte more takes the sparse
    // way.
    constexpr std::int64_t kWrittenUpTo = 1 << 20;
    bool ok = true;
    if (size <= kWrittenUpTo) {
        const std::string bytes(static_cast<std::size_t>(size), 'x');
        DWORD written = 0;
        ok = bytes.empty() || (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                           &written, nullptr) &&
                               written == bytes.size());
    } else {
        // A sparse file, so that gibibytes cost no disk.
        DWORD returned = 0;
        // The result is ignored: without the sparse mark the file still gets its length below, it
        // only takes more disk.
        DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER end{};
        end.QuadPart = size;
        // SetEndOfFile cuts or extends at the file pointer, so the pointer has to be moved first.
        ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    }
    // Closed before the check, as Check may throw and the handle has no owner to close it.
    CloseHandle(file);
    Check(ok, "writing " + Utf8FromWide(path));
}

// Empties the directory depth first, then removes it. Failures on files and links are not checked
// one by one: whatever stays behind makes the RemoveDirectoryW at the end fail, and that one is
// checked.
void RemoveLong(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring child = path + L"\\" + name;
            // DeleteFileW refuses a read-only file, and tests can set that through Attributes. The
            // branch below uses the attributes found by the search, from before this reset.
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            const DWORD attributes = data.dwFileAttributes;
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                DeleteFileW(child.c_str());
            } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                RemoveDirectoryW(child.c_str());  // the link, never what it points to
            } else {
                RemoveLong(child);
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    Check(RemoveDirectoryW(path.c_str()), "RemoveDirectoryW " + Utf8FromWide(path));
}

}  // namespace

TempTree::TempTree(const std::string& base) {
    static std::atomic<int> made{0};
    std::wstring parent;
    if (base.empty()) {
        wchar_t temp[MAX_PATH + 1];
        Check(GetTempPathW(MAX_PATH + 1, temp) != 0, "GetTempPathW");
        // GetTempPathW returns a path that ends in a backslash, so only a given base needs one
        // added.
        parent = temp;
    } else {
        parent = WideFromUtf8(base) + L"\\";
    }
    // The counter separates trees of one process, the process id those of tests running side by
    // side. CreateDirectoryW fails on an existing name, so a leftover tree is never reused.
    const std::wstring candidate = parent + L"korvala-test-" +
                                   std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(++made) + L"-" + std::to_wstring(GetTickCount());
    Check(CreateDirectoryW(candidate.c_str(), nullptr), "CreateDirectoryW");
    // The names as the system reports them once entered: full, without 8.3 short forms.
    wchar_t full[4096];
    Check(GetFullPathNameW(candidate.c_str(), 4096, full, nullptr) != 0, "GetFullPathNameW");
    wchar_t expanded[4096];
    const DWORD length = GetLongPathNameW(full, expanded, 4096);
    // 0 means failure and 4096 or more a buffer that was too small; both fall back to the
    // unexpanded path.
    root_ = Utf8FromWide(length != 0 && length < 4096 ? expanded : full);
}

TempTree::~TempTree() {
    // RemoveTree can throw, and an exception that leaves a destructor ends the process.
    try {
        RemoveTree(root_);
    } catch (const std::exception&) {
        // A leftover directory in the temporary folder is not worth failing a test run for.
    }
}

std::string TempTree::Path(const std::string& relative) const {
    return root_ + "\\" + WithBackslashes(relative);
}

void TempTree::Directory(const std::string& relative) const {
    Check(CreateDirectoryW(Long(Path(relative)).c_str(), nullptr), "CreateDirectoryW " + relative);
}

void TempTree::File(const std::string& relative, std::int64_t size) const {
    WriteFile(Long(Path(relative)), size);
}

// Each level holds one file "f" and the next directory. With depth 2 and name "d" under the root:
// d, d\f, d\d, d\d\f. A non-empty `relative` must already exist.
void TempTree::Chain(const std::string& relative, int depth, std::int64_t fileSize,
                     const std::string& name) const {
    // Path("") would end in a backslash and give a doubled one below.
    std::string path = relative.empty() ? root_ : Path(relative);
    for (int level = 0; level < depth; ++level) {
        path += "\\" + name;
        Check(CreateDirectoryW(Long(path).c_str(), nullptr),
              "CreateDirectoryW at depth " + std::to_string(level));
        WriteFile(Long(path + "\\f"), fileSize);
    }
}

void TempTree::Remove(const std::string& relative) const {
    const std::wstring path = Long(Path(relative));
    // DeleteFileW fails on a directory, which leaves it to RemoveDirectoryW; that takes only an
    // empty one.
    Check(DeleteFileW(path.c_str()) || RemoveDirectoryW(path.c_str()), "remove " + relative);
}

void TempTree::Attributes(const std::string& relative, unsigned long attributes) const {
    Check(SetFileAttributesW(Long(Path(relative)).c_str(), attributes),
          "SetFileAttributesW " + relative);
}

void RemoveTree(const std::string& path) {
    // Not from inside the tree: a current directory there would keep it from going.
    wchar_t current[4096];
    const DWORD length = GetCurrentDirectoryW(4096, current);
    const std::string inside = length != 0 && length < 4096 ? Utf8FromWide(current) : "";
    if (inside.compare(0, path.size(), path) == 0) {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        SetCurrentDirectoryW(temp);
    }
    RemoveLong(Long(path));
}

}  // namespace korvala::testing
