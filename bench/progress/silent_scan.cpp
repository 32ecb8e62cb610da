// korvala-silent-scan: the walk of korvala-scan through the same core, with a choice of sink.
//
//   korvala-silent-scan --discard DIRECTORY   a sink that discards each line, as korvala-scan's
//   korvala-silent-scan DIRECTORY             no sink at all
//
// The walk builds a progress line only for a sink that is there, so the difference between the
// two is what building and handing over the progress lines costs; everything else is the same
// binary doing the same system calls.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "core/current_directory.h"
#include "core/errors.h"
#include "core/scan.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"
#include "core/separators.h"

int main(int argc, char** argv) {
    const bool discard = argc == 3 && std::strcmp(argv[1], "--discard") == 0;
    if (argc != 2 && !discard) {
        std::fprintf(stderr, "usage: korvala-silent-scan [--discard] DIRECTORY\n");
        return 2;
    }
    try {
        korvala::ChangeDirectory(argv[argc - 1]);
        const std::string root = korvala::CurrentDirectory();
        const korvala::Separators separators = korvala::ReadLocaleSeparators();
        korvala::ProgressSink progress;
        if (discard) {
            progress = [](std::string_view) {};
        }
        korvala::RunScan(root, progress, separators);
        const auto& totals = korvala::ScanTotals;
        for (const std::string& line : korvala::ResultLines(totals.FolderCount, totals.FileCount,
                                                            totals.FileBytes, root, separators)) {
            std::printf("%s\n", line.c_str());
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "korvala-silent-scan: %s\n",
                     korvala::MessageWithFullStop(korvala::ErrorMessageOf(error)).c_str());
        return 1;
    }
}
