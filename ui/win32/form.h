#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "control.h"
#include "design/design_types.h"
#include "screen.h"
#include "task_windows.h"

namespace korvala::win32 {

// A top-level window built from the top row of a design table, scaled from 120 pixels per inch
// to the screen when it is made. A subclass makes its controls in its constructor and then calls
// Loaded(). The first form made is the program's main window, owned by the application window;
// the others are owned by the main window, so they stay in front of it. None has a task bar
// button of its own: the application window's stands for the program.
class TForm : public TWindow, public TWinControl {
public:
    explicit TForm(const design::TFormDesign& design);
    ~TForm() override;

    int ScreenPixelsPerInch() const { return screenPixelsPerInch_; }
    HFONT FontHandle() const { return font_.get(); }

    std::wstring Caption() const;
    // Sets the caption at once: the system draws it inside the call.
    void SetCaption(std::wstring_view caption);

    // Width of the window with its frame.
    int OuterWidth() const;

    bool Visible() const;
    void Show();
    // Shows the form again as the program is restored from its task bar button; OnShow runs
    // only if the form has not appeared before (the program was started minimised).
    void ShowRestored();

    // Shows the form in front of the program's other windows, which take no input meanwhile, and
    // returns when it is closed (which hides it).
    void ShowModal();

    // Called each time the outer size changes (also when the form is first shown), after the
    // aligned controls have taken their places.
    std::function<void()> OnResize;
    // Called each time the form is about to appear.
    std::function<void()> OnShow;

    HWND ContainerHandle() const override { return Handle(); }
    TForm& OwningForm() override { return *this; }

protected:
    // Ends the making of the form: aligns the controls and chains their tab order.
    void Loaded();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Shows the window, runs the resize handler if the size is new, and gives the keyboard to a
    // control.
    void Appear();
    void NoteOuterSize();
    void EndModal();
    void FocusFirstControl();

    int screenPixelsPerInch_;
    UniqueFont font_;
    bool loaded_ = false;
    bool appeared_ = false;
    int outerWidth_ = -1;
    int outerHeight_ = -1;
    bool modal_ = false;
    std::optional<TDisabledWindows> disabledByModal_;
    HWND lastFocus_ = nullptr;
};

}  // namespace korvala::win32
