#pragma once

#include <QPoint>
#include <QRect>

#include "design.h"

class QWidget;

namespace korvala::components {

// A control that holds others: it tells where its client area begins and which part of it the
// aligned controls share.
class TWinControl {
public:
    virtual ~TWinControl() = default;

    // Where client coordinates (0, 0) lie in the widget; past any border drawn outside the client.
    virtual QPoint ClientOrigin() const { return {}; }

    // The part of the widget, in widget coordinates, that the aligned children share.
    virtual QRect AlignRect() const = 0;

protected:
    // Lays out the children with an Align: first each alBottom child, in the order they were made,
    // at the bottom of what is left, then alClient children over the rest.
    void AlignControls(QWidget& self) const;
};

// What a widget of this layer adds to Qt's: its place in its parent's client area as designed
// (scaled by its form), its Align and its TabOrder among its siblings.
class TControl {
public:
    // `widget` is this control's own widget, already given its parent.
    TControl(QWidget& widget, const TControlDesign& design);
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    // Position in the parent's client area, in screen (scaled) pixels.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);

    TAlign Align() const { return align_; }
    int TabOrder() const { return tabOrder_; }

    // The control of a widget, if the widget is one of this layer's.
    static TControl* Of(QWidget* widget);

private:
    QPoint ParentClientOrigin() const;

    QWidget& widget_;
    TAlign align_;
    int tabOrder_;
};

// Chains the focus of `window`'s controls in TabOrder, container by container, as a user tabs.
void ApplyTabOrder(QWidget& window);

}  // namespace korvala::components
