/*
 * Keeps each added line as a text block of its own and counts them, so that the lines can be read
 * back by splitting the plain text.
 */
#include "memo.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include "form.h"

namespace korvala::components {

TMemo::TMemo(QWidget* parent, const TControlDesign& design, const TFontDesign& font)
    : QTextEdit(parent), TControl(*this, design) {
    // The parent must already lie on a TForm, whose scale sizes the font.
    setFont(TForm::Of(parent)->Scale().Scale(font));
    QPalette colours = palette();
    colours.setColor(QPalette::Text, ToQColor(font.Color));
    setPalette(colours);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAcceptRichText(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    ClearLines();
}

QStringList TMemo::Lines() const {
    // Splitting empty text gives one empty string, so only the count tells no lines from one empty
    // line.
    if (lineCount_ == 0) {
        return {};
    }
    return toPlainText().split(QLatin1Char('\n'));
}

void TMemo::ClearLines() {
    clear();
    // Set again after clearing, which may give the document its defaults back.
    QTextOption centredAndWrapped(Qt::AlignHCenter);
    centredAndWrapped.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(centredAndWrapped);
    lineCount_ = 0;
}

void TMemo::AddLine(const QString& line) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // A cleared document still holds one empty block, which the first line fills; two lines
    // therefore need one insertBlock().
    if (lineCount_ > 0) {
        cursor.insertBlock();
    }
    cursor.insertText(line);
    ++lineCount_;
}

}  // namespace korvala::components
