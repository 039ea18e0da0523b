/*
 * Starts each fresh record's time at the shared clock's now and groups the file count.
 */
#include "scan/ScanProgress.h"

#include "foundation/Clock.h"
#include "foundation/NumberText.h"

ScanProgress::ScanProgress() : startTime(Clock::shared().now()) {}

QString ScanProgress::formattedFilesScanned() const { return NumberText::grouped(filesScanned); }
