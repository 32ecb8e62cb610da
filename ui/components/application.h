#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <memory>
#include <vector>

#include "core/separators.h"
#include "form.h"

namespace korvala::components {

// The program's application object: it reads the number separators once, names the program,
// owns its forms and runs the event loop. Its event dispatch is the one place where the
// program's errors are caught: each is shown in a message box, and the program goes on.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The decimal and thousands separators of the user's locale, as read at start-up.
    korvala::Separators NumberSeparators;

    // The title names the program: its application name, its window class, its desktop entry and
    // the caption of its error boxes. (It is not Qt's display name, which would be appended to
    // every window's title.)
    QString Title() const { return applicationName(); }
    void SetTitle(const QString& title);

    // Makes a form and keeps it until the program ends. The first one made is the main form.
    template <typename Form>
    void CreateForm(Form*& reference) {
        auto form = std::make_unique<Form>();
        reference = form.get();
        forms_.push_back(std::move(form));
    }

    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Shows the main form and dispatches events until it is closed.
    void Run();

    // The error report: cancels any mouse capture, then shows the error's message with a full
    // stop in a critical message box over the program, titled with the program's title.
    void ShowException(const std::exception& error);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::vector<std::unique_ptr<TForm>> forms_;
};

// The one application object, while it exists.
extern TApplication* Application;

}  // namespace korvala::components
