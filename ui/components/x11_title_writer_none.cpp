#include "x11_title_writer.h"

namespace korvala::components {

// Built without the X11 client library: Qt's own path serves every platform.
std::unique_ptr<X11TitleWriter> X11TitleWriter::ForWindow(QWidget& /*window*/) {
    return nullptr;
}

}  // namespace korvala::components
