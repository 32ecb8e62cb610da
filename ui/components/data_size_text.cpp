/*
 * Formats byte counts with Qt's defaults, two decimals and 1024-based units: 1536 becomes "1.50
 * KiB" in English.
 */
#include "data_size_text.h"

namespace korvala::components {

QString DataSizeText(qint64 bytes, const QLocale& locale) {
    return locale.formattedDataSize(bytes);
}

}  // namespace korvala::components
