/*
 * Takes a fingerprint of the root directory that processes can compare, and words the difference
 * when two do not match. ReadRootIdentity fills it as far as it gets: a failed stat leaves only
 * the error, and a root that is no directory or cannot be listed keeps -1 names. Fields and
 * FromFields turn it into plain integers and back.
 */
#include "root_identity.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/failure_text.h"
#include "core/errors.h"

namespace korvala::mpi {

namespace {

// FNV-1a of a name; the names' hashes are added up, so that the order of a listing, which may
// differ between clients, does not count.
std::uint64_t NameHash(const char* name) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char* c = name; *c != '\0'; ++c) {
        // The cast stops bytes above 127 from being sign-extended where char is signed; machines
        // that differ in this would otherwise disagree on a UTF-8 name.
        hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ULL;
    }
    return hash;
}

std::string Kind(const RootIdentity& identity) {
    switch (identity.type) {
        case S_IFDIR:
            return "a directory";
        case S_IFREG:
            return "a file";
        default:
            return "an entry";
    }
}

std::string Described(const RootIdentity& identity) {
    std::string text = Kind(identity) + " of inode " + std::to_string(identity.inode);
    if (identity.type == S_IFDIR) {
        text += identity.names < 0 ? ", not readable"
                                   : " holding " + std::to_string(identity.names) +
                                         (identity.names == 1 ? " name" : " names");
    }
    return text;
}

}  // namespace

std::array<std::int64_t, RootIdentity::kFields> RootIdentity::Fields() const {
    return {error, inode, type, names, namesHash};
}

// Relies on the members' declaration order, which Fields must follow as well.
RootIdentity RootIdentity::FromFields(const std::int64_t* fields) {
    return RootIdentity{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

RootIdentity ReadRootIdentity(const std::string& root) {
    RootIdentity identity;
    struct stat status {};
    if (::stat(root.c_str(), &status) != 0) {
        identity.error = errno;
        return identity;
    }
    identity.inode = static_cast<std::int64_t>(status.st_ino);
    identity.type = static_cast<std::int64_t>(status.st_mode & S_IFMT);
    if (!S_ISDIR(status.st_mode)) {
        return identity;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(root.c_str()), ::closedir);
    if (!directory) {
        return identity;  // not readable: the walk counts it as empty, or names the error
    }
    std::int64_t names = 0;
    std::uint64_t hash = 0;
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            ++names;
            // Unsigned, so that the sum may wrap around without undefined behaviour.
            hash += NameHash(entry->d_name);
        }
    }
    // A listing cut short by an error is dropped whole, as a partial count would pass for a
    // different tree.
    if (errno == 0) {
        identity.names = names;
        identity.namesHash = static_cast<std::int64_t>(hash);
    }
    return identity;
}

std::string DescribeOtherRoot(int rank, const RootIdentity& seen, const RootIdentity& rankZero,
                              const std::string& root) {
    const std::string process = "process " + std::to_string(rank);
    if (seen.error != 0) {
        return process + " does not see the tree: " +
               cli::FailureText(EInOutError(static_cast<int>(seen.error), root));
    }
    std::string text = process + " sees another tree at " + root + ": " + Described(seen);
    // Here both descriptions read the same, say "a directory of inode 2 holding 3 names", so the
    // line has to say that the names differ.
    if (seen.inode == rankZero.inode && seen.type == rankZero.type &&
        seen.names == rankZero.names) {
        text += ", with other names";
    }
    return text + ", where process 0 sees " + Described(rankZero) + ".";
}

}  // namespace korvala::mpi
