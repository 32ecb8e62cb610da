#pragma once

#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "design/design_types.h"
#include "window.h"

namespace korvala::win32 {

class TForm;
class TWinControl;

// A child window built from a row of a design table: its place in its parent's client area
// (scaled by its form), its Align and its TabOrder among its siblings.
class TControl : public TWindow {
public:
    TControl(TWinControl& parent, const design::TControlDesign& design);

    TWinControl& Parent() const { return parent_; }
    TForm& Form() const;

    // Place in the parent's client area, in screen pixels.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetBounds(const RECT& bounds);

    design::TAlign Align() const { return align_; }
    int TabOrder() const { return tabOrder_; }

protected:
    // The designed bounds scaled to the screen, in the parent's client area.
    RECT ScaledBounds() const;
    // Makes the control's window as a child of its parent's, at its scaled bounds.
    void CreateChild(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style);
    int ControlId() const { return id_; }

private:
    TWinControl& parent_;
    design::TControlDesign design_;
    design::TAlign align_;
    int tabOrder_;
    int id_;
};

// What a window that holds controls adds: it keeps them, and lays out those with an Align.
class TWinControl {
public:
    TWinControl() = default;
    TWinControl(const TWinControl&) = delete;
    TWinControl& operator=(const TWinControl&) = delete;

    // The window the controls are children of.
    virtual HWND ContainerHandle() const = 0;
    virtual TForm& OwningForm() = 0;

    // Makes a control on this one and keeps it as long as this one lives.
    template <typename Control, typename... Arguments>
    Control* Add(Arguments&&... arguments) {
        auto control = std::make_unique<Control>(*this, std::forward<Arguments>(arguments)...);
        Control* made = control.get();
        controls_.push_back(std::move(control));
        return made;
    }

protected:
    virtual ~TWinControl();

    // The part of the client area that the aligned controls share.
    virtual RECT AlignRect() const;

    // First each alBottom control, in the order they were made, at the bottom of what is left,
    // then alClient controls over the rest; then the controls of each container here, whether its
    // size changed or not.
    void AlignControls();

    // Orders the controls, here and below, by their TabOrder, which is the order Tab visits them.
    void ApplyTabOrder();

private:
    std::vector<std::unique_ptr<TControl>> controls_;
};

}  // namespace korvala::win32
