#pragma once

#include <QStringList>
#include <QTextEdit>

#include "control.h"
#include "design.h"

namespace korvala::components {

// Read-only lines of text in a font of their own, each centred and wrapped at the memo's width,
// with no scroll bars. The text can be selected and copied, not changed.
class TMemo : public QTextEdit, public TControl {
public:
    TMemo(QWidget* parent, const TControlDesign& design, const TFontDesign& font);

    // The lines, as added; a line wrapped on the screen is still one line here.
    QStringList Lines() const;
    void ClearLines();
    void AddLine(const QString& line);

private:
    int lineCount_ = 0;
};

}  // namespace korvala::components
