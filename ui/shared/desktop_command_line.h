#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "options/jobs_option.h"

namespace korvala {

// What a desktop program was started with.
struct DesktopCommandLine {
    bool help = false;
    bool version = false;
    // Threads a scan walks on: 0, the default, is one per online processor; 1 the one-thread walk.
    unsigned jobs = 0;
    // Where the directory list starts; the current directory when none is given.
    std::optional<std::string> directory;
    // The toolkit's own options, as they were given, for the toolkit to read.
    std::vector<std::string> toolkitArguments;
};

// An option the window toolkit reads itself ("platform" for "-platform NAME"), which the desktop
// program passes on untouched.
struct ToolkitOption {
    std::string_view name;
    bool takesValue;
};

// Reads `PROGRAM [--jobs N] [DIRECTORY]`, plus --help (or -h) and --version; the jobs as
// ReadJobsOption reads them. "--" ends the options. A toolkit option is given with one dash or
// two, its value after it or after "="; it is kept in toolkitArguments. Throws UsageError for an
// unknown option, a bad job count or a second directory.
DesktopCommandLine ParseDesktopCommandLine(int argc, const char* const* argv,
                                           std::span<const ToolkitOption> toolkitOptions = {});

// Where the help text is shown: a terminal, in columns of a fixed-width font, or a message box,
// whose font is proportional and which wraps lines itself.
enum class UsageLayout { Terminal, MessageBox };

// The help text of the desktop program named `program`, ending in a newline.
std::string DesktopUsage(std::string_view program, UsageLayout layout = UsageLayout::Terminal);

}  // namespace korvala
