#include "live_caption.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "form.h"
#include "x11_title_writer.h"

namespace korvala::components {

namespace {

QString Decoded(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LiveCaption::LiveCaption(TForm& form) : form_(form), x11_(X11TitleWriter::ForWindow(form)) {}

LiveCaption::~LiveCaption() {
    x11_.reset();
    if (!last_.empty()) {
        form_.SetCaption(Decoded(last_));
    }
}

void LiveCaption::Set(std::string_view caption) {
    last_.assign(caption);
    if (x11_ == nullptr) {
        // Elsewhere Qt hands the title on at once by itself.
        form_.SetCaption(Decoded(caption));
        return;
    }
    // Qt takes the system encoding on Unix for UTF-8, so valid UTF-8 is already what decoding and
    // encoding again would give; only other bytes need the round, which replaces them.
    if (QByteArrayView(caption.data(), static_cast<qsizetype>(caption.size())).isValidUtf8()) {
        x11_->Write(caption);
    } else {
        const QByteArray utf8 = Decoded(caption).toUtf8();
        x11_->Write({utf8.constData(), static_cast<std::size_t>(utf8.size())});
    }
}

}  // namespace korvala::components
