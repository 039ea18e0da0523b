// Groups for the duplicates screen tests, made in memory (the finder of the test's service returns
// them), and the service and screen over a quarantine in the test's home.
#pragma once

#include "duplicates/DuplicateGroup.h"
#include "duplicates/DuplicateService.h"
#include "duplicates/DuplicateView.h"
#include "quarantine/QuarantineService.h"
#include "support/Gate.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace DuplicateScreenTest {

constexpr double kDay = 86400;
// A copy: its path and its modification time in days after 1 May 2024 (absent: unreadable).
struct Copy {
    std::string path;
    std::optional<double> day;
};
DuplicateGroup group(uint64_t size, const std::vector<Copy>& copies);
// Groups of the given numbers of copies, each copy a day newer than the one before, named
// /u/g<group>/c<copy>.bin.
std::vector<DuplicateGroup> groupsOfSizes(const std::vector<size_t>& copies);

class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The store over the test's home and the service over it, made afresh.
    void makeServices();

    // Scans with the finder answering `groups` and waits until the result is published.
    void scanFinding(std::vector<DuplicateGroup> groups);
    // A screen over the service, shown at the content size.
    DuplicateView& showView();

    std::unique_ptr<QuarantineService> store;
    std::unique_ptr<DuplicateService> service;
    std::unique_ptr<DuplicateView> view;
    std::vector<DuplicateGroup> found;  // what the finder answers
    Gate* hold = nullptr;                // when set, the finder waits for it
};

}  // namespace DuplicateScreenTest
