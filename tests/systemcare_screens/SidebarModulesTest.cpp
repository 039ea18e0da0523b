// The three system care modules open from the sidebar with their own screens.
#include "devcleanup/DevCleanupView.h"
#include "maintenance/MaintenanceView.h"
#include "privacy/PrivacyView.h"
#include "shell/MainView.h"
#include "shell/Sidebar.h"
#include "shell/SidebarModeButton.h"
#include "support/TestEnvironment.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(SystemCareModules, OpenFromTheSidebar)
{
    // Nothing real is run: every command is answered here and no program is found.
    ShellRunner::setFake([](const std::string&, const std::vector<std::string>&) { return ShellRunner::Result::success(""); });
    auto devSources = DevCleanupService::defaultSources();
    devSources.programCandidates = [](DevCleanupService::Kind) { return std::vector<std::string>(); };
    DevCleanupService::shared().setSources(devSources);

    MainView view;
    view.resize(1200, 750);
    view.show();
    const struct {
        AppMode::Case mode;
        std::function<bool(QWidget*)> isItsScreen;
    } cases[] = {
        {AppMode::privacy, [](QWidget* w) { return qobject_cast<PrivacyView*>(w) != nullptr; }},
        {AppMode::maintenance, [](QWidget* w) { return qobject_cast<MaintenanceView*>(w) != nullptr; }},
        {AppMode::devCleanup, [](QWidget* w) { return qobject_cast<DevCleanupView*>(w) != nullptr; }},
    };
    for (const auto& c : cases) {
        QTest::mouseClick(view.sidebar()->modeButton(c.mode), Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(view.appMode(), AppMode(c.mode));
        EXPECT_TRUE(c.isItsScreen(view.currentScreen())) << AppMode(c.mode).rawValue().toStdString();
    }
    // Showing the screens started the privacy scan and the detection; both end.
    EXPECT_TRUE(TestEnvironment::waitUntil(
        [] { return !PrivacyService::shared().isScanning() && !DevCleanupService::shared().isDetecting(); }));
}
