#include "form.h"

#include <QApplication>
#include <QEventLoop>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QShowEvent>
#include <QWindow>

#include "window_system.h"
#include "window_title_text.h"

namespace korvala::components {

namespace {

Qt::WindowFlags FlagsFor(const TFormDesign& design) {
    Qt::WindowFlags flags =
        design.BorderStyle == TFormBorderStyle::bsToolWindow ? Qt::Tool : Qt::Window;
    if (design.CloseButtonOnly) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint;
    }
    return flags;
}

}  // namespace

TForm::TForm(const TFormDesign& design)
    : QWidget(nullptr, FlagsFor(design)),
      scale_(DesignScale::OfPrimaryScreen()),
      moveAndCloseOnly_(design.BorderStyle == TFormBorderStyle::bsToolWindow &&
                        design.CloseButtonOnly) {
    SetCaption(ToQString(design.Caption));
    setFont(scale_.Scale(design.Font));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, ToQColor(design.Font.Color));
    setPalette(colours);
    move(design.Left, design.Top);
    const QSize client(scale_.Scale(design.ClientWidth), scale_.Scale(design.ClientHeight));
    if (design.BorderStyle == TFormBorderStyle::bsToolWindow) {
        setFixedSize(client);
    } else {
        resize(client);
    }
}

TForm::~TForm() = default;

TForm* TForm::Of(QWidget* widget) {
    return widget != nullptr ? dynamic_cast<TForm*>(widget->window()) : nullptr;
}

void TForm::SetCaption(const QString& caption) {
    caption_ = caption;
    setWindowTitle(WindowTitleText(caption));
}

void TForm::ShowModal() {
    // Like a dialog: in front of the window the user was working in, which waits meanwhile.
    const QPointer<QWidget> owner = QApplication::activeWindow();
    setWindowModality(Qt::ApplicationModal);
    if (owner != nullptr && owner != this) {
        winId();
        windowHandle()->setTransientParent(owner->windowHandle());
    }
    QEventLoop loop;
    modalLoop_ = &loop;
    show();
    // The keys go to the modal window at once, so that Escape closes it.
    activateWindow();
    if (isVisible()) {
        loop.exec(QEventLoop::DialogExec);
    }
    modalLoop_ = nullptr;
    if (owner != nullptr) {
        owner->activateWindow();
    }
}

void TForm::Loaded() {
    AlignControls(*this);
    ApplyTabOrder(*this);
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AlignControls(*this);
    NoteOuterSize();
}

// The frame a window manager adds arrives after the window is shown, with a move rather than a
// resize; the outer width changes all the same.
void TForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    NoteOuterSize();
}

// Comes before the window is mapped.
void TForm::showEvent(QShowEvent* event) {
    if (!event->spontaneous() && OnShow) {
        OnShow();
    }
    if (!event->spontaneous() && moveAndCloseOnly_) {
        // A minimised modal window would leave the disabled owner with nothing to close.
        OfferMoveAndCloseOnly(*this);
    }
    QWidget::showEvent(event);
    // Qt delivers the resize of a window that is being shown before it counts as visible.
    NoteOuterSize();
}

void TForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (modalLoop_ != nullptr && !event->spontaneous()) {
        modalLoop_->quit();
    }
}

// A form shown modally closes on Escape, as a dialog does.
void TForm::keyPressEvent(QKeyEvent* event) {
    if (modalLoop_ != nullptr && event->key() == Qt::Key_Escape &&
        event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm::NoteOuterSize() {
    const QSize outer = frameGeometry().size();
    if (outer != outerSize_ && isVisible()) {
        outerSize_ = outer;
        if (OnResize) {
            OnResize();
        }
    }
}

}  // namespace korvala::components
