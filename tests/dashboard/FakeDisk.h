// The disk-health service's platform for the dashboard's tests: folder sizes by name, background
// work run at once or when the test says.
#pragma once

#include "foundation/DiskHealthService.h"

#include <QCoreApplication>
#include <deque>
#include <functional>
#include <map>
#include <string>

struct FakeDisk {
    std::map<std::string, uint64_t> sizes;
    bool queued = false;
    std::deque<std::function<void()>> tasks;
    int reports = 0;

    FakeDisk()
    {
        DiskHealthService::shared().setSources(
            {[](const std::string&) { return std::optional(DiskHealthService::SpaceFigures{1000, 400}); },
             [this] {
                 ++reports;
                 return std::optional<std::string>();
             },
             [this](const std::string& path) {
                 for (const auto& [suffix, size] : sizes)
                     if (path.ends_with(suffix)) return size;
                 return uint64_t(0);
             },
             [this](std::function<void()> task) {
                 if (queued) tasks.push_back(std::move(task));
                 else task();
             }});
    }
    void refresh(bool force = true)
    {
        DiskHealthService::shared().refresh(force);
        settle();
    }
    // Runs the waiting work, and what it starts, until the refresh has ended.
    void runTasks()
    {
        for (int round = 0; round < 20 && DiskHealthService::shared().isScanning(); ++round) {
            while (!tasks.empty()) {
                auto task = std::move(tasks.front());
                tasks.pop_front();
                task();
            }
            settle();
        }
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};
