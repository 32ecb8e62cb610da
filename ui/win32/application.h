#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/separators.h"
#include "form.h"

namespace korvala::win32 {

// The program's application object: it reads the number separators once, names the program,
// owns its forms and runs the message loop. Its error report is where every error that a
// message handler lets out ends: it is shown in a message box, and the program goes on.
class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The decimal and thousands separators of the user's locale, as read at start-up.
    korvala::Separators NumberSeparators;

    // The title names the program: it is the caption of every error box.
    const std::wstring& Title() const { return title_; }
    void SetTitle(std::wstring title) { title_ = std::move(title); }

    // Makes a form and keeps it until the program ends. The first one made is the main form.
    template <typename Form>
    void CreateForm(Form*& reference) {
        auto form = std::make_unique<Form>();
        reference = form.get();
        forms_.push_back(std::move(form));
    }

    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Shows the main form and dispatches messages until it is closed; returns the exit code.
    int Run();

    // The error report: cancels any mouse capture, then shows the error's message with a full
    // stop, the stop icon and one OK button, titled with the program's title, task-modal: the
    // program's windows are disabled while it is up, and the window active before is active again
    // afterwards.
    void ShowException(const std::exception& error);

private:
    std::wstring title_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

// The one application object, while it exists.
extern TApplication* Application;

}  // namespace korvala::win32
