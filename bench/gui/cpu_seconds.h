// Reads a process's CPU time from /proc, for the desktop benchmarks' measures of the window
// manager and the X server.
#pragma once

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace korvala::bench {

// User and system CPU time of a process so far, in seconds, or -1 when there is no such process.
inline double CpuSeconds(long pid) {
    if (pid <= 0) {
        return -1;
    }
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return -1;
    }
    // After the name: state, then 10 more fields before utime and stime.
    std::istringstream fields(stat.substr(nameEnd + 2));
    std::string field;
    long ticks = 0;
    for (int i = 0; i < 13 && fields >> field; ++i) {
        if (i == 11 || i == 12) {
            ticks += std::stol(field);
        }
    }
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace korvala::bench
