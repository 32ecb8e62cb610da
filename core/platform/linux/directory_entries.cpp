#include "directory_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/counted_names.h"
#include "core/platform/volumes.h"
#include "directory_ops.h"

namespace korvala {

namespace {

// An open listing, closed on every way out. A path of PATH_MAX bytes or more is opened a piece at
// a time, as the walks enter it.
class DirectoryStream {
public:
    explicit DirectoryStream(const std::string& path) : stream_(Open(path)) {}
    ~DirectoryStream() {
        if (stream_ != nullptr) {
            ::closedir(stream_);
        }
    }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;

    DIR* Get() const { return stream_; }

private:
    static DIR* Open(const std::string& path) {
        const int fd = OpenPath(SystemDirectoryOps(), path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        DIR* stream = ::fdopendir(fd);
        if (stream == nullptr) {
            ::close(fd);
        }
        return stream;
    }

    DIR* stream_;
};

// A directory, or a symbolic link that leads to one: the link is followed here, as opening it
// follows it.
bool LeadsToDirectory(DIR* stream, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) {
        return entry.d_type == DT_DIR;
    }
    struct stat status {};
    return ::fstatat(::dirfd(stream), entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

template <typename Keep>
std::vector<std::string> NamesWhere(const std::string& directory, Keep keep) {
    std::vector<std::string> names;
    const DirectoryStream stream(directory);
    if (stream.Get() == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(stream.Get())) {
        if (keep(stream.Get(), *entry)) {
            names.emplace_back(entry->d_name);
        }
    }
    return names;
}

}  // namespace

std::vector<std::string> EntryNames(const std::string& directory) {
    return NamesWhere(directory,
                      [](DIR*, const dirent& entry) { return IsCountedName(entry.d_name); });
}

std::vector<std::string> SubdirectoryNames(const std::string& directory) {
    return NamesWhere(directory, [](DIR* stream, const dirent& entry) {
        return !IsSelfOrParentName(entry.d_name) && LeadsToDirectory(stream, entry);
    });
}

}  // namespace korvala
