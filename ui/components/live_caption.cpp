#include "live_caption.h"

#include <QString>

#include "form.h"
#include "x11_title_writer.h"

namespace korvala::components {

LiveCaption::LiveCaption(TForm& form) : form_(form), x11_(X11TitleWriter::ForWindow(form)) {}

LiveCaption::~LiveCaption() {
    x11_.reset();
    if (!last_.empty()) {
        form_.SetCaption(
            QString::fromLocal8Bit(last_.data(), static_cast<qsizetype>(last_.size())));
    }
}

void LiveCaption::Set(std::string_view caption) {
    last_.assign(caption);
    const QString text =
        QString::fromLocal8Bit(caption.data(), static_cast<qsizetype>(caption.size()));
    if (x11_ != nullptr) {
        x11_->Write(text.toUtf8());
    } else {
        // Elsewhere Qt hands the title on at once by itself.
        form_.SetCaption(text);
    }
}

}  // namespace korvala::components
