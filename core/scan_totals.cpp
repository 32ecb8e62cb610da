#include "scan_totals.h"

namespace korvala {

ScanStatistics ScanTotals;

}  // namespace korvala
