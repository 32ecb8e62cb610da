#pragma once

#include <QWidget>

#include "control.h"
#include "design.h"

namespace korvala::components {

// A plain container with an optional raised bevel inside an optional sunken border. The border
// lies outside the client area, the bevel inside it; aligned children share what lies within both.
class TPanel : public QWidget, public TControl, public TWinControl {
public:
    TPanel(QWidget* parent, const TControlDesign& design, const TPanelDesign& settings = {});

    QPoint ClientOrigin() const override;
    QRect AlignRect() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int BorderWidth() const;
    int BevelWidth() const;

    TPanelDesign settings_;
};

}  // namespace korvala::components
