/*
 * Offers lines to a pacer, which calls back into HandOver with those it lets out; each is decoded,
 * set as the caption and flushed.
 */
#include "paced_caption.h"

#include <QString>
#include <utility>

#include "form.h"
#include "window_system.h"

namespace korvala::components {

PacedCaption::PacedCaption(TForm& form, CaptionPacer::Clock clock)
    : form_(form), pacer_([this](std::string_view line) { HandOver(line); }, std::move(clock)) {}

void PacedCaption::HandOver(std::string_view line) {
    form_.SetCaption(QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size())));
    FlushWindowSystem();
}

}  // namespace korvala::components
