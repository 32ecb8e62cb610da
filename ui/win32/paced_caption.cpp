#include "paced_caption.h"

#include "form.h"
#include "wide_text.h"

namespace korvala::win32 {

PacedCaption::PacedCaption(TForm& form)
    : pacer_([&form](std::string_view line) noexcept { form.SetCaption(Widen(line)); }) {}

}  // namespace korvala::win32
