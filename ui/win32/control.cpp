/*
 * Places child windows by their design rows, and keeps and arranges the controls of a container. A
 * control scales its designed bounds when its window is made; afterwards its place is read from
 * the live window, so no stored copy can go stale. AlignControls and ApplyTabOrder both walk a
 * container's controls and go down into nested containers, and both need the windows to exist
 * already.
 */
#include "control.h"

#include <algorithm>

#include "design/design_scale.h"
#include "form.h"

namespace korvala::win32 {

namespace {

// Shared by all controls and counted up without a lock, so controls must be made on one thread.
// Starting at 100 keeps the numbers clear of IDOK, IDCANCEL and the other standard dialog ids.
int nextControlId = 100;

}  // namespace

TControl::TControl(TWinControl& parent, const design::TControlDesign& design)
    : parent_(parent),
      design_(design),
      align_(design.Align),
      tabOrder_(design.TabOrder),
      id_(nextControlId++) {}

TForm& TControl::Form() const {
    return parent_.OwningForm();
}

RECT TControl::ScaledBounds() const {
    const design::TBounds bounds =
        design::ScaleBounds(design_.Bounds, Form().ScreenPixelsPerInch());
    return {bounds.Left, bounds.Top, bounds.Left + bounds.Width, bounds.Top + bounds.Height};
}

void TControl::CreateChild(DWORD exStyle, const wchar_t* className, const wchar_t* text,
                           DWORD style) {
    // WS_CHILD needs an existing parent, so the container's window must be made before its
    // controls.
    CreateHandle(exStyle, className, text, style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                 ScaledBounds(), parent_.ContainerHandle(), id_);
    // The window uses the font without owning it: the form's font must last as long as the
    // control's window.
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Form().FontHandle()), FALSE);
}

namespace {

RECT BoundsInParent(HWND window) {
    RECT bounds;
    GetWindowRect(window, &bounds);
    // Maps the rectangle as two points, its corners, from the screen to the parent's client area:
    // a left edge at 130 on the screen is 30 in a parent whose client area starts at 100.
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

}  // namespace

int TControl::Left() const {
    return BoundsInParent(Handle()).left;
}

int TControl::Top() const {
    return BoundsInParent(Handle()).top;
}

int TControl::Width() const {
    RECT bounds;
    GetWindowRect(Handle(), &bounds);
    return bounds.right - bounds.left;
}

int TControl::Height() const {
    RECT bounds;
    GetWindowRect(Handle(), &bounds);
    return bounds.bottom - bounds.top;
}

void TControl::SetLeft(int left) {
    // The two zeros for the size are ignored because of SWP_NOSIZE.
    SetWindowPos(Handle(), nullptr, left, Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::SetBounds(const RECT& bounds) {
    SetWindowPos(Handle(), nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                 bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

TWinControl::~TWinControl() = default;

RECT TWinControl::AlignRect() const {
    RECT client;
    GetClientRect(ContainerHandle(), &client);
    return client;
}

void TWinControl::AlignControls() {
    // What is still free. In a client area 300 high, bottom controls of 40 and then 20 take 260 to
    // 300 and 240 to 260, leaving 0 to 240.
    RECT rest = AlignRect();
    for (const auto& control : controls_) {
        if (control->Align() == design::TAlign::alBottom) {
            const int height = control->Height();
            control->SetBounds({rest.left, rest.bottom - height, rest.right, rest.bottom});
            rest.bottom -= height;
        }
    }
    // A second pass, so that an alClient control made before an alBottom one still gets just what
    // is left. Several alClient controls would all get the same rectangle.
    for (const auto& control : controls_) {
        if (control->Align() == design::TAlign::alClient) {
            control->SetBounds(rest);
        }
    }
    // A container whose size the bounds above left as it was has had no WM_SIZE, yet its own
    // controls are still where the scaled design put them (at 192 pixels per inch the form's
    // client area is exactly Panel1's scaled size): each lays out its controls now.
    for (const auto& control : controls_) {
        if (auto* container = dynamic_cast<TWinControl*>(control.get())) {
            container->AlignControls();
        }
    }
}

void TWinControl::ApplyTabOrder() {
    // Sorts a list of pointers, not controls_ itself, whose order of making decides how
    // AlignControls stacks the bottom controls.
    std::vector<TControl*> ordered;
    for (const auto& control : controls_) {
        ordered.push_back(control.get());
    }
    // Stable, so controls with equal TabOrder keep the order in which they were made.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TControl* a, const TControl* b) {
        return a->TabOrder() < b->TabOrder();
    });
    // The dialog manager visits siblings in their Z order, the topmost first.
    HWND after = HWND_TOP;
    // Each window is put directly below the one before: A, B and C with TabOrder 2, 0 and 1 end up
    // as B, C, A from the top.
    for (TControl* control : ordered) {
        SetWindowPos(control->Handle(), after, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = control->Handle();
        if (auto* container = dynamic_cast<TWinControl*>(control)) {
            container->ApplyTabOrder();
        }
    }
}

}  // namespace korvala::win32
