// Measures the desktop program on a real X server: the time from a click on Scan to the results
// window on the screen, the memory the scan adds, the CPU time the window manager and the X
// server spend meanwhile, and what another X client sees of the caption; and the cost of one
// caption hand-over.
//
//   korvala-gui-bench scan TREE [--jobs N] [--wm-pid PID] [--server-pid PID] [--watch WATCHER]
//   korvala-gui-bench hand-overs COUNT [--without-property-notify]
//   korvala-gui-bench held SECONDS FRAME_MS [--wm-pid PID]
//   korvala-gui-bench results TREE SECONDS   (scans, then leaves the results window up)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "components/application.h"
#include "components/paced_caption.h"
#include "core/current_directory.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"
#include "cpu_seconds.h"
#include "unit1.h"
#include "unit2.h"

extern char** environ;

namespace {

using korvala::Form1;
using korvala::Form2;
using korvala::bench::CpuSeconds;

long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line[length] == ':') {
            return std::stol(line.substr(length + 1));
        }
    }
    return -1;
}

// The caption watcher, another process with an X connection of its own.
class Watcher {
public:
    Watcher(const char* program, unsigned long window) {
        int toChild[2];
        int fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        const std::string id = std::to_string(window);
        char* argv[] = {const_cast<char*>(program), const_cast<char*>(id.c_str()), nullptr};
        if (posix_spawn(&pid_, program, &actions, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        input_ = toChild[1];
        output_ = fdopen(fromChild[0], "r");
        char line[64] = {};
        ready_ = pid_ > 0 && std::fgets(line, sizeof(line), output_) != nullptr &&
                 std::strcmp(line, "ready\n") == 0;
    }

    bool Ready() const { return ready_; }

    // Tells it the scan is over and returns what it printed, field by field.
    std::map<std::string, std::string> Finish() {
        close(input_);
        std::map<std::string, std::string> fields;
        char* line = nullptr;
        std::size_t capacity = 0;
        ssize_t length = 0;
        while ((length = getline(&line, &capacity, output_)) > 0) {
            std::string text(line, static_cast<std::size_t>(length));
            if (text.back() == '\n') {
                text.pop_back();
            }
            const std::size_t blank = text.find(' ');
            fields[text.substr(0, blank)] =
                blank == std::string::npos ? "" : text.substr(blank + 1);
        }
        std::free(line);
        std::fclose(output_);
        waitpid(pid_, nullptr, 0);
        return fields;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    FILE* output_ = nullptr;
    bool ready_ = false;
};

// Notes the moment the results window is about to show and the moment it is on the screen (the
// window manager has mapped it), then lets the modal loop close it.
class ResultsWatch : public QObject {
public:
    QElapsedTimer clock;
    qint64 shownNs = -1;
    qint64 exposedNs = -1;
    long rssAtResults = -1;
    long wmPid = 0;
    long serverPid = 0;
    double wmCpuAtResults = -1;
    double serverCpuAtResults = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Form2 && event->type() == QEvent::Show && shownNs < 0) {
            shownNs = clock.nsecsElapsed();
            rssAtResults = StatusKilobytes("VmRSS");
            Form2->windowHandle()->installEventFilter(this);
            // Should the window never be exposed, the run still ends.
            QTimer::singleShot(60000, Form2, &QWidget::close);
        } else if (watched == Form2->windowHandle() && event->type() == QEvent::Expose &&
                   Form2->windowHandle()->isExposed() && exposedNs < 0) {
            exposedNs = clock.nsecsElapsed();
            wmCpuAtResults = CpuSeconds(wmPid);
            serverCpuAtResults = CpuSeconds(serverPid);
            QTimer::singleShot(0, Form2, &QWidget::close);
        }
        return false;
    }
};

void WaitUntilExposed(QWidget& window) {
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::processEvents();
}

std::string Bytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// The main window starts at the tree: it was made there.
int Scan(long wmPid, long serverPid, const char* watcherProgram) {
    Form1->show();
    WaitUntilExposed(*Form1);
    std::unique_ptr<Watcher> watcher;
    if (watcherProgram != nullptr) {
        watcher = std::make_unique<Watcher>(watcherProgram, Form1->winId());
        if (!watcher->Ready()) {
            std::fprintf(stderr, "korvala-gui-bench: the caption watcher did not start\n");
            return 1;
        }
    }
    const long idle = StatusKilobytes("VmRSS");
    ResultsWatch watch;
    watch.wmPid = wmPid;
    watch.serverPid = serverPid;
    Form2->installEventFilter(&watch);
    const double wmCpuBefore = CpuSeconds(wmPid);
    const double serverCpuBefore = CpuSeconds(serverPid);
    watch.clock.start();
    Form1->BitBtn1->click();

    const std::string lastLine = korvala::ProgressCaption(
        Form1->DirectoryListBox1->Directory(), korvala::ScanTotals.ItemCount - 1,
        korvala::ScanTotals.TotalSize, korvala::components::Application->NumberSeparators);
    std::printf(
        "entries %d\nscan_to_results_shown_s %.3f\nscan_to_results_exposed_s %.3f\n"
        "rss_idle_kb %ld\nrss_at_results_kb %ld\nrss_growth_kb %ld\nrss_peak_kb %ld\n"
        "rss_peak_growth_kb %ld\nqt_title_is_last_line %s\n",
        korvala::ScanTotals.ItemCount - 1, watch.shownNs / 1e9, watch.exposedNs / 1e9, idle,
        watch.rssAtResults, watch.rssAtResults - idle, StatusKilobytes("VmHWM"),
        // No less than what the scan added at its peak: the peak since start-up, less the memory
        // before the scan (a peak of the start-up's that was higher is counted instead).
        StatusKilobytes("VmHWM") - idle,
        Bytes(Form1->windowHandle()->title()) == lastLine ? "yes" : "no");
    if (wmPid > 0) {
        std::printf("wm_cpu_s %.2f\n", watch.wmCpuAtResults - wmCpuBefore);
    }
    if (serverPid > 0) {
        std::printf("server_cpu_s %.2f\n", watch.serverCpuAtResults - serverCpuBefore);
    }
    if (watcher != nullptr) {
        const auto seen = watcher->Finish();
        for (const auto& [name, value] : seen) {
            if (name != "last_title") {
                std::printf("watch_%s %s\n", name.c_str(), value.c_str());
            }
        }
        const auto last = seen.find("last_title");
        std::printf("watch_last_title_is_last_line %s\n",
                    last != seen.end() && last->second == lastLine ? "yes" : "no");
    }
    return watch.exposedNs >= 0 ? 0 : 1;
}

// Stops the server from telling Qt of the window's property changes, to see what those
// notifications cost while the event loop waits.
void WithoutPropertyNotify(QWidget& window) {
    xcb_connection_t* connection =
        qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr);
    const uint32_t mask = reply->your_event_mask & ~uint32_t{XCB_EVENT_MASK_PROPERTY_CHANGE};
    std::free(reply);
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

// Hands COUNT captions over back to back, each a frame after the one before by the clock given to
// the sink: what one costs, and what the server's notifications of them, which wait for the event
// loop, take in memory.
int HandOvers(long count, bool withoutPropertyNotify) {
    Form1->show();
    WaitUntilExposed(*Form1);
    if (withoutPropertyNotify) {
        WithoutPropertyNotify(*Form1);
    }
    const long before = StatusKilobytes("VmRSS");
    korvala::ProgressLineBuilder lines("/tmp/korvala-bench/wide", {});
    korvala::CaptionPacer::TimePoint now{};
    QElapsedTimer clock;
    clock.start();
    {
        korvala::components::PacedCaption caption(*Form1, [&now] { return now; });
        for (long i = 1; i <= count; ++i) {
            now += korvala::DisplayFrame;
            caption.Set(lines.Build(static_cast<std::int32_t>(i), i * 3));
        }
    }
    const double perHandOver = double(clock.nsecsElapsed()) / double(count) / 1000.0;
    const long growth = StatusKilobytes("VmRSS") - before;
    std::printf("hand_over_us %.2f\nrss_growth_kb %ld\nrss_growth_bytes_per_hand_over %.0f\n",
                perHandOver, growth, double(growth) * 1024.0 / double(count));
    return 0;
}

// Scans, then keeps the results window on the screen for SECONDS, for a look at what the window
// manager makes of it.
int Results(double seconds) {
    Form1->show();
    WaitUntilExposed(*Form1);
    QTimer::singleShot(static_cast<int>(seconds * 1000), Form2, &QWidget::close);
    Form1->BitBtn1->click();
    return 0;
}

// A walk of SECONDS that holds the event loop and offers a line every couple of microseconds, as
// the scan of a wide tree does, through a sink whose clock is slowed so that its frame lasts
// FRAME_MS instead of DisplayFrame: what the window manager spends on captions at other paces.
int Held(double seconds, double frameMs, long wmPid) {
    Form1->show();
    WaitUntilExposed(*Form1);
    QCoreApplication::processEvents();
    korvala::ProgressLineBuilder lines("/tmp/korvala-bench/wide", {});
    const double slower = frameMs / double(korvala::DisplayFrame.count());
    const auto start = std::chrono::steady_clock::now();
    const double wmCpuBefore = CpuSeconds(wmPid);
    long handOvers = 0;
    {
        korvala::components::PacedCaption caption(*Form1, [start, slower] {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            return korvala::CaptionPacer::TimePoint(
                std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed / slower));
        });
        QObject::connect(Form1, &QWidget::windowTitleChanged, [&handOvers] { ++handOvers; });
        for (long i = 1;
             std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds);
             ++i) {
            caption.Set(lines.Build(static_cast<std::int32_t>(i), i * 3));
            for (volatile int work = 0; work < 1000;) {
                work = work + 1;
            }
        }
    }
    std::printf("frame_ms %.0f\nhand_overs_per_s %.1f\n", frameMs, double(handOvers) / seconds);
    if (wmPid > 0) {
        std::printf("wm_cpu_s %.2f\n", CpuSeconds(wmPid) - wmCpuBefore);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 3 ? argv[1] : "";
    if (mode != "scan" && mode != "hand-overs" &&
        !((mode == "held" || mode == "results") && argc >= 4)) {
        std::fprintf(
            stderr,
            "usage: korvala-gui-bench scan TREE [--jobs N] [--wm-pid PID] [--server-pid PID] "
            "[--watch WATCHER]\n       korvala-gui-bench hand-overs COUNT "
            "[--without-property-notify]\n       korvala-gui-bench held SECONDS FRAME_MS "
            "[--wm-pid PID]\n       korvala-gui-bench results TREE SECONDS\n");
        return 2;
    }
    long wmPid = 0;
    long serverPid = 0;
    const char* watcher = nullptr;
    unsigned jobs = 0;
    for (int i = mode == "held" ? 4 : 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--wm-pid") {
            wmPid = std::stol(argv[i + 1]);
        } else if (option == "--server-pid") {
            serverPid = std::stol(argv[i + 1]);
        } else if (option == "--watch") {
            watcher = argv[i + 1];
        } else if (option == "--jobs") {
            jobs = static_cast<unsigned>(std::stoul(argv[i + 1]));
        }
    }
    if (mode == "scan" || mode == "results") {
        korvala::ChangeDirectory(argv[2]);
    }
    int qtArgc = 1;
    korvala::components::TApplication application(qtArgc, argv);
    application.SetTitle(QStringLiteral("Korvala"));
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    // As the program's command line sets it: all cores unless told otherwise.
    Form1->Jobs = jobs;
    if (mode == "scan") {
        return Scan(wmPid, serverPid, watcher);
    }
    if (mode == "results") {
        return Results(std::stod(argv[3]));
    }
    if (mode == "held") {
        return Held(std::stod(argv[2]), std::stod(argv[3]), wmPid);
    }
    return HandOvers(std::stol(argv[2]),
                     argc > 3 && std::string(argv[3]) == "--without-property-notify");
}
