/*
 * Decides what a directory list's line shows by checking the last scan's stored figures against
 * what is on disk now. The constructor pairs the walk's file system numbers with the system's
 * current ones, once; Look then compares a line's directory with those and with its inode.
 * BytesByPath skips that check and reads the stored figures alone.
 */
#include "scan_sizes.h"

#include <string_view>
#include <utility>

#include "core/counted_names.h"
#include "core/platform/path_identity.h"

namespace korvala {

namespace {

std::string_view LastName(std::string_view path) {
#ifdef _WIN32
    const std::size_t cut = path.find_last_of("/\\");
#else
    const std::size_t cut = path.rfind('/');
#endif
    // A path that ends in a separator, such as "/", gives an empty name.
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

ScanSizes::ScanSizes(std::unique_ptr<DirectorySizes> sizes,
                     std::chrono::system_clock::time_point made)
    : sizes_(std::move(sizes)), made_(made) {
    for (const std::string& root : sizes_->FileSystemRoots()) {
        const PathIdentity now = IdentifyPath(root, root == sizes_->Root());
        const SizeLookup then = sizes_->Find(root);
        const bool same = now.kind == PathIdentity::Kind::Directory &&
                          then.status == SizeLookup::Status::Sized &&
                          (then.inode == 0 || then.inode == now.inode);
        // A root that fails the test still gets an entry, so that the index stays the walk's file
        // system number. The empty entry equals no number, so Look gives Replaced for directories
        // sized there.
        fileSystems_.push_back(same ? std::optional(now.fileSystem) : std::nullopt);
    }
}

std::int64_t ScanSizes::BytesByPath(const std::string& path) const {
    const SizeLookup found = sizes_->Find(path);
    return found.status == SizeLookup::Status::Sized ? found.figures.bytes : -1;
}

LineSize ScanSizes::Look(const std::string& path) const {
    const SizeLookup found = sizes_->Find(path);
    using Status = SizeLookup::Status;
    using State = LineSize::State;
    if (found.status == Status::Outside) {
        return {};
    }
    const PathIdentity now = IdentifyPath(path, path == sizes_->Root());
    // Tested before the scan's findings: a directory sized by the scan and since replaced by a
    // link shows Link, not Replaced.
    if (now.kind == PathIdentity::Kind::Link) {
        return LineSize::Because(State::Link);
    }
    switch (found.status) {
        case Status::Sized: {
            const bool sameFileSystem = found.fileSystem < fileSystems_.size() &&
                                        fileSystems_[found.fileSystem] == now.fileSystem;
            // A walk on a system that gives no numbers matches by path alone.
            const bool same = now.kind == PathIdentity::Kind::Directory && sameFileSystem &&
                              (found.inode == 0 || found.inode == now.inode);
            if (!same) {
                return LineSize::Because(State::Replaced);
            }
            return LineSize::Of(found.figures);
        }
        case Status::NotEntered:
            if (found.mark == EntryMark::NotCounted) {
                return LineSize::Because(State::NotCounted);
            }
            return LineSize::Because(State::NotEntered, found.mark);
        case Status::BeyondBudget:
            return LineSize::Because(State::BeyondBudget);
        default:
            break;
    }
    // The scan kept nothing for this path, so the name decides: "/home/a/.git" is judged by
    // ".git", and only a counted name is reported as NotInScan.
    if (!IsCountedName(LastName(path))) {
        return LineSize::Because(State::NotCounted);
    }
    return LineSize::Because(State::NotInScan);
}

}  // namespace korvala
