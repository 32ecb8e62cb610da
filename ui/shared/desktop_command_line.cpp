/*
 * Sorts a desktop program's arguments, in one pass from left to right, into its own settings, the
 * toolkit's options and at most one directory, and words the help text. The program's own options
 * are tried before the toolkit's table, so a toolkit option with the same spelling would not be
 * reached. Help and version only set flags here: the pass goes on, and a bad argument after them
 * still throws.
 */
#include "desktop_command_line.h"

namespace korvala {

namespace {

// The toolkit option `argument` names, with or without "=VALUE"; none when it names none.
const ToolkitOption* FindToolkitOption(std::string_view argument,
                                       std::span<const ToolkitOption> toolkitOptions) {
    // The argument must begin with a dash, which the caller has checked. "--style=fusion" and
    // "-style" both come down to the name "style".
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    const std::string_view name = argument.substr(0, argument.find('='));
    for (const ToolkitOption& option : toolkitOptions) {
        // Equal sizes mean that there was no "=". An option that takes no value must match whole,
        // so "-reverse=1" finds nothing and ends as an unknown option.
        if (option.name == name && (option.takesValue || name.size() == argument.size())) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

DesktopCommandLine ParseDesktopCommandLine(int argc, const char* const* argv,
                                           std::span<const ToolkitOption> toolkitOptions) {
    DesktopCommandLine commandLine;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" and an empty argument are taken as the directory, and so is anything after
        // "--", even with a leading dash.
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                commandLine.help = true;
            } else if (argument == "--version") {
                commandLine.version = true;
            } else if (const auto jobs = ReadJobsOption(argc, argv, i)) {
                commandLine.jobs = *jobs;
            } else if (const ToolkitOption* option = FindToolkitOption(argument, toolkitOptions)) {
                commandLine.toolkitArguments.emplace_back(argument);
                // "-platform xcb" is kept as two entries, "-platform=xcb" as one. Stepping `i`
                // here keeps the loop from reading the value as the directory; the value is taken
                // as it stands, even if it begins with a dash.
                if (option->takesValue && argument.find('=') == std::string_view::npos) {
                    if (++i == argc) {
                        throw UsageError("option '" + std::string(argument) + "' needs a value");
                    }
                    commandLine.toolkitArguments.emplace_back(argv[i]);
                }
            } else {
                throw UsageError("unknown option '" + std::string(argument) + "'");
            }
        } else if (commandLine.directory) {
            throw UsageError("only one directory can be given");
        } else {
            commandLine.directory = std::string(argument);
        }
    }
    return commandLine;
}

std::string DesktopUsage(std::string_view program, UsageLayout layout) {
    const std::string name(program);
    // The message box wraps its own lines, so these paragraphs have no breaks inside them. An
    // option added here must be added to the terminal text below too.
    if (layout == UsageLayout::MessageBox) {
        return "Usage: " + name +
               " [--jobs N] [DIRECTORY]\n\n"
               "Opens the window that measures a directory tree, its directory list on DIRECTORY "
               "(default: the current directory). Scan counts the folders, files and bytes below "
               "the list's directory.\n\n"
               "-j N, --jobs N: walk the tree on N threads, from 0 to 1024. 0, the default: one "
               "per online processor; 1: on one thread. The figures, the errors and the last "
               "caption are the same for every N.\n"
               "--help: show this help.\n"
               "--version: show the version.\n";
    }
    return "Usage: " + name +
           " [--jobs N] [DIRECTORY]\n"
           "Opens the window that measures a directory tree, its directory list on DIRECTORY\n"
           "(default: the current directory). Scan counts the folders, files and bytes below\n"
           "the list's directory.\n"
           "\n"
           "  -j, --jobs N    walk the tree on N threads (0 to 1024; 0, the default: one per\n"
           "                  online processor; 1: on one thread); the figures, the errors and\n"
           "                  the last caption are the same for every N\n"
           "  --help          show this help and exit\n"
           "  --version       show the version and exit\n";
}

}  // namespace korvala
