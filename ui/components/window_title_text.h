#pragma once

#include <QString>

namespace korvala::components {

// The text to hand QWidget::setWindowTitle so that the window shows `caption` exactly: Qt reads
// "[*]" as the place of a modified-document mark and removes it, unless it is doubled.
QString WindowTitleText(const QString& caption);

}  // namespace korvala::components
