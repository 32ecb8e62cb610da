#include <QDir>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

// Once the event loop runs, prints the title of each window on show, one a line, then the current
// directory (where the directory list starts), and ends the program with exit code 0; so that a
// program can be started as a user starts it, unchanged, and seen to come up.
class ExitWhenShown : public QObject {
public:
    ExitWhenShown() { QTimer::singleShot(0, this, &ExitWhenShown::Report); }

private:
    void Report() {
        for (const QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible()) {
                std::printf("shown: %s\n", window->title().toLocal8Bit().constData());
            }
        }
        std::printf("directory: %s\n", QDir::currentPath().toLocal8Bit().constData());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }
};

}  // namespace

// Loaded by Qt when QT_QPA_GENERIC_PLUGINS names its key and QT_PLUGIN_PATH leads to it.
class ExitWhenShownPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "exit_when_shown.json")

public:
    QObject* create(const QString& /*key*/, const QString& /*parameters*/) override {
        // The application deletes the plugins' objects when it ends.
        return new ExitWhenShown;
    }
};

#include "exit_when_shown_plugin.moc"
