#pragma once

#include "control.h"
#include "design/design_types.h"

namespace korvala::win32 {

// A plain container with an optional raised bevel inside an optional sunken border. The border
// lies outside the client area, the bevel inside it; aligned children share what lies within both.
class TPanel : public TControl, public TWinControl {
public:
    TPanel(TWinControl& parent, const design::TControlDesign& design,
           const design::TPanelDesign& settings);

    HWND ContainerHandle() const override { return Handle(); }
    TForm& OwningForm() override { return Form(); }

protected:
    RECT AlignRect() const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int BevelWidth() const;

    design::TPanelDesign settings_;
};

}  // namespace korvala::win32
