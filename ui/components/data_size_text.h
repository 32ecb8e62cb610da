#pragma once

#include <QLocale>
#include <QString>

namespace korvala::components {

// A count of bytes in its short form, as the toolkit writes one for `locale`: "1.50 KiB".
QString DataSizeText(qint64 bytes, const QLocale& locale);

}  // namespace korvala::components
