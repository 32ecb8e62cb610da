#pragma once

#include <memory>
#include <string_view>

class QWidget;

namespace korvala::components {

// Writes a shown window's title (WM_NAME and _NET_WM_NAME, in UTF-8) straight onto the socket of
// Qt's X connection, one send for both, a title too long for a plain request through libxcb. While
// a writer lives, the window does not ask the server for property notifications, which would
// otherwise pile up, two for every title, in Qt's queue until its loop runs; when the writer goes,
// they are asked for again and Qt is told to read the window manager's properties afresh, in case
// it changed one meanwhile.
class X11TitleWriter {
public:
    // A writer for `window`, or null when the program does not run on X11 or the window has not
    // been shown.
    static std::unique_ptr<X11TitleWriter> ForWindow(QWidget& window);

    virtual ~X11TitleWriter() = default;

    // Replaces the title; the requests are on their way to the server when this returns.
    virtual void Write(std::string_view utf8Title) = 0;
};

}  // namespace korvala::components
