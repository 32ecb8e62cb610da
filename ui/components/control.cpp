/*
 * Places controls within their parents' client areas and turns each TabOrder into Qt's focus
 * chain. A control sets its own scaled geometry when constructed; AlignControls later overrides
 * that for aligned children, and ApplyTabOrder walks the finished widget tree. Both find children
 * through TControl::Of, so plain Qt widgets are passed over.
 */
#include "control.h"

#include <QWidget>
#include <algorithm>
#include <vector>

#include "form.h"

namespace korvala::components {

namespace {

std::vector<QWidget*> ControlsOf(const QWidget& parent) {
    std::vector<QWidget*> controls;
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (TControl::Of(child) != nullptr) {
            controls.push_back(child);
        }
    }
    return controls;
}

void CollectTabStops(const QWidget& parent, std::vector<QWidget*>& stops) {
    std::vector<QWidget*> controls = ControlsOf(parent);
    // Stable, so siblings with equal TabOrder keep their child order.
    std::stable_sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) {
        return TControl::Of(a)->TabOrder() < TControl::Of(b)->TabOrder();
    });
    for (QWidget* control : controls) {
        if (control->focusPolicy() & Qt::TabFocus) {
            stops.push_back(control);
        }
        // A container's own controls come right after it, before its next sibling, even when it
        // takes no tab focus itself.
        CollectTabStops(*control, stops);
    }
}

}  // namespace

void TWinControl::AlignControls(QWidget& self) const {
    QRect rest = AlignRect();
    const std::vector<QWidget*> controls = ControlsOf(self);
    for (QWidget* child : controls) {
        if (TControl::Of(child)->Align() == TAlign::alBottom) {
            const int height = child->height();
            // QRect::bottom() is the last row inside, hence the + 1: with rows 0 to 99 left, a
            // child 20 high starts at 80 and leaves 0 to 79.
            child->setGeometry(rest.left(), rest.bottom() + 1 - height, rest.width(), height);
            rest.setBottom(rest.bottom() - height);
        }
    }
    // A second pass, because the remainder is final only once every alBottom child has taken its
    // strip.
    for (QWidget* child : controls) {
        if (TControl::Of(child)->Align() == TAlign::alClient) {
            child->setGeometry(rest);
        }
    }
}

TControl::TControl(QWidget& widget, const TControlDesign& design)
    : widget_(widget), align_(design.Align), tabOrder_(design.TabOrder) {
    // The parent must already belong to a TForm, whose scale is read here.
    const TForm* form = TForm::Of(widget.parentWidget());
    const QRect bounds = form->Scale().Scale(design.Bounds);
    widget_.setGeometry(bounds.translated(ParentClientOrigin()));
}

TControl* TControl::Of(QWidget* widget) {
    // A cross-cast between unrelated bases; null for a null widget too.
    return dynamic_cast<TControl*>(widget);
}

int TControl::Left() const {
    return widget_.x() - ParentClientOrigin().x();
}
int TControl::Top() const {
    return widget_.y() - ParentClientOrigin().y();
}
int TControl::Width() const {
    return widget_.width();
}
int TControl::Height() const {
    return widget_.height();
}

void TControl::SetLeft(int left) {
    widget_.move(left + ParentClientOrigin().x(), widget_.y());
}

QPoint TControl::ParentClientOrigin() const {
    const auto* container = dynamic_cast<const TWinControl*>(widget_.parentWidget());
    return container != nullptr ? container->ClientOrigin() : QPoint();
}

void ApplyTabOrder(QWidget& window) {
    std::vector<QWidget*> stops;
    CollectTabStops(window, stops);
    // Links neighbouring pairs, so fewer than two stops change nothing.
    for (std::size_t i = 1; i < stops.size(); ++i) {
        QWidget::setTabOrder(stops[i - 1], stops[i]);
    }
}

}  // namespace korvala::components
