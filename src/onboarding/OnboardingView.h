// The first-run screen shown while neither Full Disk Access was found nor onboarding was completed.
// It ends onboarding by setting its binding to true; it never sets it to false.
#pragma once

#include <QWidget>
#include <functional>

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    // `setHasFullDiskAccess(true)` is the binding's setter.
    explicit OnboardingView(std::function<void(bool)> setHasFullDiskAccess, QWidget* parent = nullptr);

private:
    std::function<void(bool)> setHasFullDiskAccess_;
};
