/*
 * Starts a program with CreateProcessW, its output and errors going to two temporary files, waits
 * for it to end and reads the files back. Files take any amount of output without a reader, so
 * nothing has to be drained while the program runs. The command line and the environment are each
 * built as one wide string first, because Windows takes them in that form. The capture files are
 * deleted when the run's objects go out of scope, also when a check throws.
 */
#include <windows.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform/windows/utf8.h"
#include "run_program.h"

namespace korvala::testing {

namespace {

// Has to follow the failed call directly, since other system calls may overwrite the error it
// reads.
void Check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error(what + ": error " + std::to_string(GetLastError()));
    }
}

// One argument as the C run-time's command-line parser splits it back out.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    // Quoted even when not needed, so that an empty argument or one with spaces stays a single
    // argument.
    line += L'"';
    std::size_t backslashes = 0;
    // Backslashes are held back until the next character shows whether they need escaping. In a\b
    // the one backslash is copied as it is; in a\"b the count is 1, so 1 * 2 + 1 = 3 backslashes
    // go before the quote.
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote, and the quote itself, are escaped.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The test's environment with `assignments` laid over it, as a block for CreateProcessW.
std::wstring EnvironmentBlock(const std::vector<std::string>& assignments) {
    std::map<std::wstring, std::wstring> variables;
    const auto add = [&](const std::wstring& assignment) {
        // The search skips the first character because Windows keeps per-drive directories under
        // names that begin with an equals sign: =C:=C:\work gives the name =C: and the value
        // C:\work. Text with no later equals sign is dropped.
        const std::size_t equals = assignment.find(L'=', 1);
        if (equals != std::wstring::npos) {
            variables[assignment.substr(0, equals)] = assignment.substr(equals + 1);
        }
    };
    wchar_t* inherited = GetEnvironmentStringsW();
    // The block is a run of null-terminated strings ended by an empty one, hence the step of
    // length plus one.
    for (const wchar_t* p = inherited; *p != L'\0'; p += wcslen(p) + 1) {
        add(p);
    }
    FreeEnvironmentStringsW(inherited);
    // Added after the inherited variables, so that an assignment replaces the value under the same
    // name.
    for (const std::string& assignment : assignments) {
        add(WideFromUtf8(assignment));
    }
    std::wstring block;
    for (const auto& [name, value] : variables) {
        block += name + L"=" + value + L'\0';
    }
    // A second null after the last variable marks the end of the block.
    block += L'\0';
    return block;
}

// A file in the temporary folder that the child writes to and the test reads back.
class CaptureFile {
public:
    CaptureFile() {
        wchar_t directory[MAX_PATH + 1];
        wchar_t name[MAX_PATH + 1];
        // With 0 as its number, GetTempFileNameW picks an unused name and creates the file;
        // CREATE_ALWAYS below then reopens it, empty.
        Check(GetTempPathW(MAX_PATH + 1, directory) != 0 &&
                  GetTempFileNameW(directory, L"kvl", 0, name) != 0,
              "GetTempFileNameW");
        path_ = name;
        // The child can write through the handle only if it is inheritable.
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        handle_ = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        Check(handle_ != INVALID_HANDLE_VALUE, "CreateFileW");
    }
    ~CaptureFile() {
        // The handle was opened without delete sharing, so DeleteFileW would fail while it is
        // open.
        Close();
        DeleteFileW(path_.c_str());
    }
    // A copy would close the same handle and delete the same file a second time.
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    HANDLE Handle() const { return handle_; }
    // May be called again: the reset handle makes later calls, such as the destructor's, do
    // nothing.
    void Close() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }
    std::string Contents() const {
        std::string text;
        // Opened anew because `handle_` is for writing only; this also reads from the start of the
        // file, and works after Close.
        const HANDLE file =
            CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        Check(file != INVALID_HANDLE_VALUE, "CreateFileW");
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            text.append(buffer, got);
        }
        CloseHandle(file);
        return text;
    }

private:
    std::wstring path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A program named without a directory is looked for beside the test program.
std::wstring ProgramPath(const std::string& program) {
    std::wstring path = WideFromUtf8(program);
    if (path.find_first_of(L"\\/:") != std::wstring::npos) {
        return path;
    }
    wchar_t self[4096];
    const DWORD length = GetModuleFileNameW(nullptr, self, 4096);
    std::wstring directory(self, length);
    // Keeps the last backslash: C:\t\tests.exe and tool.exe give C:\t\tool.exe.
    return directory.substr(0, directory.find_last_of(L'\\') + 1) + path;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options) {
    const std::wstring path = ProgramPath(program);
    std::wstring commandLine;
    // The program's path comes first because the child's run-time takes the first item as argv[0].
    AppendQuoted(commandLine, path);
    for (const std::string& argument : arguments) {
        commandLine += L' ';
        AppendQuoted(commandLine, WideFromUtf8(argument));
    }
    std::wstring environment = EnvironmentBlock(options.environment);
    const std::wstring directory = WideFromUtf8(options.workingDirectory);

    CaptureFile output;
    CaptureFile errors;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    // Reading from NUL ends at once, so a program that reads its input does not wait.
    const HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output.Handle();
    startup.hStdError = errors.Handle();
    PROCESS_INFORMATION process{};
    // The path is given apart from the command line, so Windows need not work out where the
    // program's name ends. TRUE passes on the inheritable handles, and the flag says that the
    // environment is in wide characters. CreateProcessW may write to the command line, hence the
    // non-const string.
    const BOOL started = CreateProcessW(
        path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
        environment.data(), directory.empty() ? nullptr : directory.c_str(), &startup, &process);
    // Kept across the closing calls, which may change the last error, and put back for Check to
    // report.
    const DWORD startError = GetLastError();
    CloseHandle(input);
    output.Close();
    errors.Close();
    SetLastError(startError);
    Check(started, "CreateProcessW " + program);

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    ProgramRun run;
    if (GetExitCodeProcess(process.hProcess, &exitCode)) {
        // Codes above the range of int turn negative: an access violation, 0xC0000005, becomes
        // -1073741819.
        run.exitCode = static_cast<int>(exitCode);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.standardOutput = output.Contents();
    run.standardError = errors.Contents();
    return run;
}

}  // namespace korvala::testing
