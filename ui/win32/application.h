#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/separators.h"
#include "form.h"
#include "window.h"

namespace korvala::win32 {

// The program's application object: it reads the number separators once, names the program,
// owns its forms and runs the message loop. Its error report is where every error that a
// message handler lets out ends: it is shown in a message box, and the program goes on.
//
// Its window, of no size and never seen, stands for the program in the task bar: it bears the
// title and the icon, and owns the main form, whose caption is free to show the scan's progress.
// Minimising it (from the task bar, or by the main form's minimise button) hides the forms;
// restoring it shows them again; activating it activates the form last active; closing it closes
// the main form.
class TApplication : public TWindow {
public:
    TApplication();
    ~TApplication() override;

    // The decimal and thousands separators of the user's locale, as read at start-up.
    korvala::Separators NumberSeparators;

    // The title names the program: in the task bar, and as the caption of every error box.
    const std::wstring& Title() const { return title_; }
    void SetTitle(std::wstring title);

    // Makes a form and keeps it until the program ends. The first one made is the main form.
    template <typename Form>
    void CreateForm(Form*& reference) {
        auto form = std::make_unique<Form>();
        reference = form.get();
        forms_.push_back(std::move(form));
    }

    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Shows the application window and the main form and dispatches messages until the main
    // form is closed; returns the exit code.
    int Run();

    // Minimises the program to its task bar button.
    void Minimize();

    // The error report: cancels any mouse capture, then shows the error's message with a full
    // stop, the stop icon and one OK button, titled with the program's title and owned by the
    // application window. The program's other windows are disabled while it is up, and the
    // window active before is active again afterwards.
    void ShowException(const std::exception& error);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Hides the visible forms while the program is minimised, and shows them again.
    void HideForms();
    void ShowForms();
    // Gives the activation that came to the application window to the form last active.
    void ActivateForm();

    std::wstring title_;
    std::vector<std::unique_ptr<TForm>> forms_;
    // The forms that were visible when the program was minimised.
    std::vector<TForm*> minimizedForms_;
};

// The one application object, while it exists.
extern TApplication* Application;

}  // namespace korvala::win32
