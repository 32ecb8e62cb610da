#include <windows.h>

#include <string>

#include "cli/export_output.h"
#include "core/errors.h"
#include "core/platform/windows/utf8.h"

namespace korvala::cli {

ExportOutput::ExportOutput(const std::string& file) : file_(file), standardOutput_(file == "-") {
    if (standardOutput_) {
        handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
        return;
    }
    const std::wstring given = WideFromUtf8(file);
    std::wstring full(GetFullPathNameW(given.c_str(), 0, nullptr, nullptr), L'\0');
    full.resize(
        GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    path_ = Utf8FromWide(full);
    temporary_ = path_ + ".partial-" + std::to_string(GetCurrentProcessId());
    const HANDLE handle = CreateFileW(WideFromUtf8(temporary_).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw EInOutError(static_cast<int>(GetLastError()), file);
    }
    handle_ = handle;
}

ExportOutput::~ExportOutput() {
    if (!standardOutput_ && handle_ != nullptr) {
        CloseHandle(handle_);
    }
    if (!temporary_.empty() && !committed_) {
        DeleteFileW(WideFromUtf8(temporary_).c_str());
    }
}

void ExportOutput::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD size =
            bytes.size() > (1U << 30) ? (1U << 30) : static_cast<DWORD>(bytes.size());
        if (!WriteFile(handle_, bytes.data(), size, &written, nullptr)) {
            throw EInOutError(static_cast<int>(GetLastError()),
                              standardOutput_ ? std::string() : file_);
        }
        bytes.remove_prefix(written);
    }
}

void ExportOutput::Flush() {}

void ExportOutput::Commit() {
    if (standardOutput_) {
        return;
    }
    CloseHandle(handle_);
    handle_ = nullptr;
    if (!MoveFileExW(WideFromUtf8(temporary_).c_str(), WideFromUtf8(path_).c_str(),
                     MOVEFILE_REPLACE_EXISTING)) {
        throw EInOutError(static_cast<int>(GetLastError()), file_);
    }
    committed_ = true;
}

std::vector<LeftOutFile> ExportOutput::Written() const {
    return {};  // the Windows walk has no identities to match
}

}  // namespace korvala::cli
