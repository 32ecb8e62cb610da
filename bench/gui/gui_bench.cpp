// Measures the desktop program on a real X server: the time from a click on Scan to the results
// window, the memory the scan leaves, and the cost of one caption change (ours and Qt's own).
//
//   korvala-gui-bench scan TREE
//   korvala-gui-bench caption COUNT      (also: qt-caption COUNT)
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "components/application.h"
#include "components/live_caption.h"
#include "core/current_directory.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"
#include "unit1.h"
#include "unit2.h"

namespace {

using korvala::Form1;
using korvala::Form2;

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

// Notes the moment the results window is about to show, then lets the modal loop close it.
class ResultsWatch : public QObject {
public:
    QElapsedTimer clock;
    qint64 shownNs = -1;
    long rssAtResults = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Form2 && event->type() == QEvent::Show && shownNs < 0) {
            shownNs = clock.nsecsElapsed();
            rssAtResults = StatusKilobytes("VmRSS");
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

// The main window starts at the tree: it was made there.
int Scan() {
    Form1->show();
    WaitUntilExposed(*Form1);
    const long idle = StatusKilobytes("VmRSS");
    ResultsWatch watch;
    Form2->installEventFilter(&watch);
    watch.clock.start();
    Form1->BitBtn1->click();
    std::printf(
        "entries %d\nscan_to_results_s %.3f\nrss_idle_kb %ld\nrss_at_results_kb %ld\n"
        "rss_growth_kb %ld\nrss_peak_kb %ld\ncaption %s\n",
        korvala::ScanTotals.ItemCount - 1, watch.shownNs / 1e9, idle, watch.rssAtResults,
        watch.rssAtResults - idle, StatusKilobytes("VmHWM"),
        Form1->windowHandle()->title().toLocal8Bit().constData());
    return watch.shownNs >= 0 ? 0 : 1;
}

int Captions(long count, bool throughQt) {
    Form1->show();
    WaitUntilExposed(*Form1);
    const long before = StatusKilobytes("VmRSS");
    korvala::ProgressLineBuilder lines("/tmp/korvala-wide", {});
    QElapsedTimer clock;
    clock.start();
    if (throughQt) {
        for (long i = 1; i <= count; ++i) {
            const std::string_view line = lines.Build(static_cast<std::int32_t>(i), i * 3);
            Form1->setWindowTitle(QString::fromLocal8Bit(line.data(), qsizetype(line.size())));
        }
    } else {
        korvala::components::LiveCaption caption(*Form1);
        for (long i = 1; i <= count; ++i) {
            caption.Set(lines.Build(static_cast<std::int32_t>(i), i * 3));
        }
    }
    const double perCaption = double(clock.nsecsElapsed()) / double(count) / 1000.0;
    std::printf("%s_caption_us %.2f\nrss_growth_kb %ld\n", throughQt ? "qt" : "live", perCaption,
                StatusKilobytes("VmRSS") - before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: korvala-gui-bench scan TREE | caption COUNT | qt-caption COUNT\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "scan") {
        korvala::ChangeDirectory(argv[2]);
    }
    korvala::components::TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Korvala"));
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    if (mode == "scan") {
        return Scan();
    }
    return Captions(std::stol(argv[2]), mode == "qt-caption");
}
