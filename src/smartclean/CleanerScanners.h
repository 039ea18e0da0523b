// The Smart Clean category scanners: for each kind, which files and folders of the user count as
// junk and how large each is. Each reads the disk afresh, only through the places of its category
// (CleanerPlaces), and returns its findings unsorted and unfiltered; the engine runs them one after
// another on its worker thread. Stateless; any thread.
#pragma once

#include "foundation/Date.h"
#include "platform/InstalledAppSource.h"
#include "smartclean/CleanerCategory.h"
#include "smartclean/CleanerItem.h"
#include "smartclean/CleanerPlaces.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Everything a scan reads besides the disk, taken once when the scan starts.
struct CleanerScanInputs {
    CleanerPlaces places;
    Date now;
    int64_t oldFileAgeDays = 30;  // already clamped
    // Where the Linux desktop applications are listed; without them no entry of the XDG folders
    // can be told to be a leftover, and none is listed.
    std::optional<InstalledAppSource::Roots> linuxApps;
};

namespace CleanerScanners {
// Entries of ~/Library/Caches that other categories cover.
const std::set<std::string>& cachesCoveredElsewhere();
const std::set<std::string>& diskImageExtensions();
const std::set<std::string>& largeFileJunkExtensions();
const std::vector<std::string>& screenshotPrefixes();
const std::set<std::string>& screenshotExtensions();

inline constexpr uint64_t kLargeFileMinimum = 104857600;  // 100 MiB
inline constexpr size_t kLargeFileCap = 50;
inline constexpr int64_t kMaxAgeDays = 36500;

// The age setting as the scanners use it: 0…36500 days.
int64_t clampedAgeDays(int64_t days);

// The findings of one category, in the order the scanner met them.
std::vector<CleanerItem::Found> scanCategory(CleanerCategory::CategoryType type, const CleanerScanInputs& inputs);
}  // namespace CleanerScanners
