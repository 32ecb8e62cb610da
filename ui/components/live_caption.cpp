/*
 * Decodes each line the pacer lets out from the local 8-bit encoding, makes it the form's caption
 * and flushes it before the pacer continues.
 */
#include "live_caption.h"

#include <QString>
#include <utility>

#include "form.h"
#include "window_system.h"

namespace korvala::components {

LiveCaption::LiveCaption(TForm& form, CaptionPacer::Clock clock)
    : form_(form), pacer_([this](std::string_view line) { HandOver(line); }, std::move(clock)) {}

void LiveCaption::HandOver(std::string_view line) {
    form_.SetCaption(QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size())));
    FlushWindowSystem();
}

}  // namespace korvala::components
