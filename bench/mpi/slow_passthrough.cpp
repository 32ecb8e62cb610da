// One client of a cluster file system, on one machine: a read-only passthrough of a directory
// whose status, directory open and listing requests each wait a fixed time, as a network round
// trip would. Run
// single-threaded (-s), so that requests wait in line as they do at a client that caps its
// requests in flight. Usage: korvala-slow-passthrough SOURCE DELAY_US MOUNTPOINT -s [-f] [FUSE
// OPTIONS]

#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fuse.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

std::string source;
useconds_t delay = 0;

std::string Under(const char* path) {
    return source + path;
}

void* Init(fuse_conn_info* connection, fuse_config* config) {
    // Every entry is looked up and status-called by its own request, never sent with a listing.
    connection->want &= ~FUSE_CAP_READDIRPLUS;
    config->use_ino = 1;
    return nullptr;
}

int GetAttr(const char* path, struct stat* status, fuse_file_info*) {
    usleep(delay);
    return lstat(Under(path).c_str(), status) == 0 ? 0 : -errno;
}

// Opening a directory for listing is a request of its own at a cluster client, as a status or
// listing one is.
int OpenDirectory(const char*, fuse_file_info*) {
    usleep(delay);
    return 0;
}

int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                  fuse_readdir_flags) {
    usleep(delay);
    DIR* directory = opendir(Under(path).c_str());
    if (directory == nullptr) {
        return -errno;
    }
    while (const dirent* entry = readdir(directory)) {
        fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    closedir(directory);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return 2;
    }
    // Run in the foreground by a script (client.sh), it ends with that script, however the
    // script ends: FUSE's own handler of SIGTERM unmounts.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    source = argv[1];
    delay = static_cast<useconds_t>(std::strtoul(argv[2], nullptr, 10));
    // FUSE's own arguments: the program's name, then the mount point and the options.
    argv[2] = argv[0];
    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = GetAttr;
    operations.opendir = OpenDirectory;
    operations.readdir = ReadDirectory;
    return fuse_main(argc - 2, argv + 2, &operations, nullptr);
}
