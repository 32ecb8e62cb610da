#pragma once

#include <functional>
#include <string>

namespace korvala::testing {

// Runs `body` in a forked child and returns the text it returned, or a text naming how the child
// died. Lets a test change what must not leak into the test process: its user, its limits, its
// mount namespace, its current directory.
std::string RunInChild(const std::function<std::string()>& body);

// In a child: gives up root (to uid and gid 65534) so that file modes apply; does nothing for an
// ordinary user. A current directory the user cannot reach by its name (a build in root's home)
// is left for "/", as a walk comes back to it by name. Returns an empty text, or what failed.
std::string DropRootPrivileges();

// The path of `program` for a child that has given up root to run: the program itself where that
// user can reach it, else a copy of it in a directory of its own under /tmp, made once, that
// anybody may read and that goes when this process ends. Call it before RunInChild.
std::string ReachableWithoutRoot(const std::string& program);

// In a child: enters a mount namespace of its own (and, for an ordinary user, a user namespace in
// which it may mount), so that what the test mounts vanishes with the child. Returns an empty
// text, or a Skip text saying what the system does not allow.
std::string EnterPrivateMountNamespace();

// A text that RunInChild's caller turns into a skipped test: "SKIP: " and the reason.
inline std::string Skip(const std::string& reason) {
    return "SKIP: " + reason;
}

}  // namespace korvala::testing
