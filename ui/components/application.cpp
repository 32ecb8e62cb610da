#include "application.h"

#include <QMessageBox>
#include <QPointer>

#include "core/errors.h"
#include "core/scan_texts.h"

namespace korvala::components {

TApplication* Application = nullptr;

namespace {

void CancelMouseCapture() {
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
}

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), NumberSeparators(ReadLocaleSeparators()) {
    Application = this;
}

TApplication::~TApplication() {
    // The forms go while the application still stands.
    forms_.clear();
    Application = nullptr;
}

void TApplication::SetTitle(const QString& title) {
    // The window class (the X11 WM_CLASS) is taken from the application name when the first
    // window is made, so the title must come before the forms.
    setApplicationName(title);
    setDesktopFileName(title.toLower());
}

void TApplication::Run() {
    if (TForm* main = MainForm()) {
        main->show();
        exec();
    }
}

void TApplication::ShowException(const std::exception& error) {
    CancelMouseCapture();
    const QString text = QString::fromLocal8Bit(MessageWithFullStop(ErrorMessageOf(error)));
    const QPointer<QWidget> active = activeWindow();
    QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok,
                    active != nullptr ? active.data() : MainForm());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    if (active != nullptr) {
        active->activateWindow();
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return false;
}

}  // namespace korvala::components
