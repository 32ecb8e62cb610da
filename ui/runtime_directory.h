#pragma once

#include <string>

namespace korvala {

// Qt asks for the session's runtime directory (XDG_RUNTIME_DIR) as it starts. Where the session
// sets none (a console login, `su -`, a container), Qt warns about it on standard error and makes
// /tmp/runtime-USER, which stays behind. Where none is set, this object gives Qt a directory of
// the program's own for as long as it lives: made under TMPDIR (else /tmp), mode 0700 as Qt wants
// it, and removed when the object goes, or when SIGINT, SIGTERM, SIGHUP or SIGABRT ends the
// program.
class PrivateRuntimeDirectory {
public:
    PrivateRuntimeDirectory();
    ~PrivateRuntimeDirectory();
    PrivateRuntimeDirectory(const PrivateRuntimeDirectory&) = delete;
    PrivateRuntimeDirectory& operator=(const PrivateRuntimeDirectory&) = delete;

private:
    std::string path_;
};

}  // namespace korvala
