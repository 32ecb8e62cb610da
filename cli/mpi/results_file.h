#pragma once

#include <string>

namespace korvala::mpi {

// The file rank 0 writes the result lines to when told --results: under mpirun a process's
// standard output is a pipe to mpirun, which a write to cannot tell failed (a full disk, a reader
// gone), where a file rank 0 opens itself can. Opened as a shell's ">" opens it, before the walk.
class ResultsFile {
public:
    // Throws EInOutError naming `path` when it cannot be opened.
    explicit ResultsFile(std::string path);
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;
    ~ResultsFile();

    // Writes all of `text` and closes the file: EInOutError naming the file when a write or the
    // closing fails (some file systems say only then that the data did not fit).
    void WriteAndClose(const std::string& text);

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace korvala::mpi
