#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

#include "control.h"
#include "design.h"
#include "design_scale.h"

class QEventLoop;

namespace korvala::components {

// A top-level window built from design data, scaled from 120 pixels per inch to the screen's
// logical resolution when it is made. A subclass makes its controls in its constructor and then
// calls Loaded().
class TForm : public QWidget, public TWinControl {
public:
    explicit TForm(const TFormDesign& design);
    ~TForm() override;

    // The form a widget lies on, or null.
    static TForm* Of(QWidget* widget);

    const DesignScale& Scale() const { return scale_; }

    // The caption as given, exactly; Qt's "[*]" placeholder has no meaning here.
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    // Width of the window with its frame, as the window system reports it.
    int OuterWidth() const { return frameGeometry().width(); }

    // Shows the form modal over the program's other windows and returns when it is hidden.
    void ShowModal();

    // Called each time the outer size changes (also when the form is first shown), after the
    // aligned controls have taken their places.
    std::function<void()> OnResize;
    // Called each time the form is about to appear.
    std::function<void()> OnShow;

    QRect AlignRect() const override { return rect(); }

protected:
    // Ends the making of the form: aligns the controls and chains their tab order.
    void Loaded();

    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void NoteOuterSize();

    DesignScale scale_;
    bool moveAndCloseOnly_;  // a fixed size with only a close button
    QString caption_;
    QSize outerSize_;
    QEventLoop* modalLoop_ = nullptr;
};

}  // namespace korvala::components
