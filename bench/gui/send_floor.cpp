// The floor under one caption change: a send() of 200 bytes, about the size of the two title
// requests, to a local stream socket whose reader is another process, as the X server is. Timed
// back to back and with some work between two sends, as in a scan, for a reader that sleeps in
// epoll between two reads (as the server does) and for one that never sleeps.
//
//   korvala-send-floor [SENDS]
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Drain(int socket, bool sleeps) {
    fcntl(socket, F_SETFL, O_NONBLOCK);
    const int poller = epoll_create1(0);
    epoll_event readable{};
    readable.events = EPOLLIN;
    epoll_ctl(poller, EPOLL_CTL_ADD, socket, &readable);
    std::array<char, 65536> buffer{};
    for (;;) {
        if (sleeps) {
            epoll_event ready{};
            epoll_wait(poller, &ready, 1, -1);
        }
        ssize_t got = 0;
        while ((got = read(socket, buffer.data(), buffer.size())) > 0) {
        }
        if (got == 0) {
            std::_Exit(0);
        }
    }
}

double MicrosecondsPerSend(bool readerSleeps, std::chrono::nanoseconds workBetween, long sends) {
    std::array<int, 2> pair{};
    socketpair(AF_UNIX, SOCK_STREAM, 0, pair.data());
    const pid_t reader = fork();
    if (reader == 0) {
        close(pair[0]);
        Drain(pair[1], readerSleeps);
    }
    close(pair[1]);
    const std::array<char, 200> message{};
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < sends; ++i) {
        const Clock::time_point until = Clock::now() + workBetween;
        while (Clock::now() < until) {
        }
        send(pair[0], message.data(), message.size(), MSG_NOSIGNAL);
    }
    const std::chrono::duration<double, std::micro> spent = Clock::now() - start;
    close(pair[0]);
    waitpid(reader, nullptr, 0);
    return spent.count() / double(sends) -
           std::chrono::duration<double, std::micro>(workBetween).count();
}

}  // namespace

int main(int argc, char** argv) {
    const long sends = argc > 1 ? std::atol(argv[1]) : 300000;
    for (const bool sleeps : {true, false}) {
        for (const auto work : {std::chrono::nanoseconds(0), std::chrono::nanoseconds(2500)}) {
            std::printf("send_us reader_%s work_between_%ldns %.2f\n", sleeps ? "sleeps" : "spins",
                        static_cast<long>(work.count()), MicrosecondsPerSend(sleeps, work, sends));
        }
    }
    return 0;
}
