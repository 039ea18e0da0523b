// A FileRevealer that opens nothing and keeps the paths it was asked to show; while it lives it is
// the shared revealer. For tests of screens with a "Reveal" action.
#pragma once

#include "platform/FileRevealer.h"

#include <string>
#include <vector>

class RecordingRevealer : public FileRevealer {
public:
    RecordingRevealer() { FileRevealer::setShared(this); }
    ~RecordingRevealer() override { FileRevealer::setShared(nullptr); }
    void reveal(const std::string& path) override { revealed.push_back(path); }
    std::vector<std::string> revealed;
};
