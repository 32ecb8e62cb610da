/*
 * Doubles each placeholder in one pass: "a[*]" becomes "a[*][*]", shown as "a[*]".
 */
#include "window_title_text.h"

namespace korvala::components {

QString WindowTitleText(const QString& caption) {
    QString text = caption;
    text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return text;
}

}  // namespace korvala::components
