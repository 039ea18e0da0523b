// The settings screen: its tabs, the column, how it is reached, and the Full Disk Access probe
// behind the Permissions tab.
#include "SettingsTestSupport.h"

#include "foundation/Paths.h"
#include "kit/PaintedButton.h"
#include "kit/SystemColors.h"
#include "platform/FullDiskAccess.h"
#include "settings/GeneralSettingsSection.h"
#include "settings/PermissionsSettingsSection.h"
#include "settings/QuarantineSettingsSection.h"
#include "settings/SettingsView.h"
#include "shell/MainView.h"
#include "shell/Sidebar.h"
#include "shell/SidebarModeButton.h"
#include "similarphotos/FeaturePrintCache.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using Section = SettingsView::SettingsSection;

TEST(SettingsSection, TitlesInOrderAndOnlyThoseSixRawValues)
{
    QStringList titles;
    for (Section s : Section::allCases()) {
        titles << s.rawValue();
        // Each raw value maps back to its own section.
        EXPECT_EQ(Section::fromRawValue(s.rawValue()), s);
    }
    EXPECT_EQ(titles, (QStringList{"General", "Menu Bar", "Quarantine", "Clean Mode", "Permissions", "About"}));
    // Lookup is exact: a different case, another word, the empty string and a trailing space all
    // give no section.
    for (const char* text : {"general", "Settings", "", "About "}) EXPECT_FALSE(Section::fromRawValue(QString::fromLatin1(text)));
}

TEST(SettingsView, OpensOnGeneralAndRebuildsATabOnlyWhenAnotherIsChosen)
{
    // A 100-byte file puts something in the cache for the General tab to read.
    TestEnvironment::writeFile(Paths::join(FeaturePrintCache::folderPath(), "a.fp"), std::string(100, 'a'));
    SettingsView view;
    view.resize(1400, 800);
    view.show();
    // General is selected at first, and its separator colour is blue at 0.4 opacity.
    EXPECT_EQ(view.selectedSection(), Section(Section::general));
    EXPECT_EQ(view.separatorColor(), SystemColors::opacity(SystemColors::blue(), 0.4));
    QPointer<QWidget> general = view.currentTab();
    ASSERT_TRUE(qobject_cast<GeneralSettingsSection*>(general));

    // Clicking the selected tab again keeps the same widget rather than building a new one.
    view.tabButton(Section::general)->click();  // the selected tab again
    EXPECT_EQ(view.currentTab(), general.data());

    // Another tab replaces the widget, and the old one is deleted later, so the pointer is null
    // only after DeferredDelete events are flushed.
    view.tabButton(Section::quarantine)->click();
    EXPECT_TRUE(qobject_cast<QuarantineSettingsSection*>(view.currentTab()));
    EXPECT_EQ(view.separatorColor(), SystemColors::opacity(SystemColors::orange(), 0.4));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(general.isNull());

    // Back on General, a new tab reads the cache as it is now.
    TestEnvironment::writeFile(Paths::join(FeaturePrintCache::folderPath(), "b.fp"), std::string(50, 'b'));
    view.tabButton(Section::general)->click();
    auto* fresh = qobject_cast<GeneralSettingsSection*>(view.currentTab());
    ASSERT_TRUE(fresh);
    // 100 + 50 = 150 bytes, so the new General tab read the cache again instead of reusing the
    // earlier result.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return fresh->cacheSize() == 150u; }));
}

TEST(SettingsView, TheColumnIsNeverWiderThan600)
{
    SettingsView view;
    for (const int width : {1600, 900, 500}) {
        view.resize(width, 700);
        view.show();
        QApplication::processEvents();
        const int tabWidth = view.currentTab()->width();
        // At 1600 and 900 the lower bound is the maximum itself, so the column is exactly
        // kMaxColumnWidth wide; at 500 it only has to reach 490.
        EXPECT_LE(tabWidth + 48, SettingsView::kMaxColumnWidth) << width;
        EXPECT_GE(tabWidth + 48, std::min(width - 10, SettingsView::kMaxColumnWidth)) << width;  // 10: the scroll bar
    }
}

TEST(SettingsView, TheSelectedLookWinsAndLeavingClearsTheHover)
{
    for (Section s : Section::allCases()) {
        // For every section, hovering over the selected tab changes nothing, while hover does
        // change an unselected tab's fill.
        const SettingsView::TabLook selected = SettingsView::tabLook(s, true, false);
        const SettingsView::TabLook both = SettingsView::tabLook(s, true, true);
        EXPECT_EQ(both.fill, selected.fill);
        EXPECT_EQ(both.outline, selected.outline);
        EXPECT_EQ(both.title, selected.title);
        EXPECT_TRUE(both.semibold);
        EXPECT_EQ(selected.fill, SystemColors::opacity(s.color(), 0.1));
        EXPECT_NE(SettingsView::tabLook(s, false, true).fill, SettingsView::tabLook(s, false, false).fill);
    }

    SettingsView view;
    view.show();
    QAbstractButton* about = view.tabButton(Section::about);
    // Synthetic enter and leave events set and clear the hovered section without a real mouse.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(about, &enter);
    EXPECT_EQ(view.hoveredSection(), Section(Section::about));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(about, &leave);
    EXPECT_FALSE(view.hoveredSection());
}

TEST(SettingsView, ReachedFromTheSidebarAndControlComma)
{
    MainView main;
    main.resize(1200, 750);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Control and comma switch the main view to settings; the switch is waited for because it need
    // not happen within the key event.
    QTest::keyClick(&main, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return main.appMode() == AppMode(AppMode::settings); }));
    EXPECT_TRUE(qobject_cast<SettingsView*>(main.currentScreen()));

    // After going back to the dashboard, the sidebar's settings button reaches the same screen.
    main.setAppMode(AppMode::dashboard);
    QTest::mouseClick(main.sidebar()->modeButton(AppMode::settings), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(qobject_cast<SettingsView*>(main.currentScreen()));
}

// The Mail folder decides where it exists; where it does not, the home folder's readability.
TEST(FullDiskAccess, ProbeOfTheMailFolder)
{
    const std::string home = TestEnvironment::home();
    const std::string mail = home + SettingsView::kMailFolder;
    // There is no Mail folder yet, so the readable home folder decides and access counts as
    // granted.
    EXPECT_TRUE(SettingsView::probeDiskAccess());  // no Mail folder: the home folder is readable
    ASSERT_EQ(::mkdir((home + "/Library").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(mail.c_str(), 0700), 0);
    EXPECT_TRUE(SettingsView::probeDiskAccess());

    // As another user: a Mail folder they may not read is a refusal even with the home folder open;
    // without it, a home folder they may not read is one too.
    ::chmod(Paths::parentPath(home).c_str(), 0711);
    ::chmod(home.c_str(), 0755);
    // Home is opened to others (0755, its parent 0711) while Mail stays 0700, so another user is
    // refused because of Mail.
    EXPECT_EQ(TestEnvironment::runUnprivileged([] { return !SettingsView::probeDiskAccess(); }), 0);
    ::rmdir(mail.c_str());
    // With Mail removed, the other user can read the open home folder and is granted.
    EXPECT_EQ(TestEnvironment::runUnprivileged([] { return SettingsView::probeDiskAccess(); }), 0);
    ::chmod(home.c_str(), 0700);
    // With home closed to 0700 and no Mail folder, the other user is refused.
    EXPECT_EQ(TestEnvironment::runUnprivileged([] { return !SettingsView::probeDiskAccess(); }), 0);
}

TEST(PermissionsTab, BothStatesCheckAgainAndOpenSettings)
{
    bool granted = false;
    std::vector<std::string> asked;
    // The stub records the paths it is asked about and answers with whatever granted holds at the
    // time.
    FullDiskAccess::setProbe([&](const std::vector<std::string>& paths) {
        asked = paths;
        return granted;
    });
    FakeSettingsOpener opener;
    SettingsView view;
    view.show();
    // Showing the view probes once, for the Mail folder under the test's home.
    EXPECT_EQ(asked, std::vector<std::string>{TestEnvironment::home() + "/Library/Mail"});
    view.tabButton(Section::permissions)->click();
    auto* tab = qobject_cast<PermissionsSettingsSection*>(view.currentTab());
    ASSERT_TRUE(tab);

    struct Shown {
        QString status;
        QColor color;
        QString symbol;
        bool buttonsAndSteps;
    };
    auto shown = [&] {
        return Shown{tab->statusText(), tab->statusColor(), tab->badgeSymbol(), !tab->openSettingsButton()->isHidden()};
    };
    auto expectState = [&](bool on) {
        const Shown s = shown();
        EXPECT_EQ(s.status, on ? PermissionsSettingsSection::kGranted : PermissionsSettingsSection::kRequired);
        EXPECT_EQ(s.color, on ? SystemColors::green() : SystemColors::orange());
        EXPECT_EQ(s.symbol, on ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("lock.shield.fill"));
        EXPECT_EQ(s.buttonsAndSteps, !on);
        EXPECT_EQ(tab->stepsCard()->isHidden(), on);
        EXPECT_EQ(tab->checkAgainButton()->isHidden(), on);
    };
    expectState(false);

    // Opening System Settings sends the Full Disk Access address to the fake opener and does not
    // itself change the access state.
    tab->openSettingsButton()->click();
    EXPECT_EQ(opener.opened, QStringList{QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles")});
    EXPECT_FALSE(view.hasFullDiskAccess());

    // Check Again probes anew each time; the tab flips to the granted state only once the probe
    // answers true.
    tab->checkAgainButton()->click();  // still refused
    expectState(false);
    granted = true;
    tab->checkAgainButton()->click();
    EXPECT_TRUE(view.hasFullDiskAccess());
    expectState(true);

    // Coming on screen again probes again.
    granted = false;
    // Hiding and showing the view runs the probe again, so a revoked access shows up.
    view.hide();
    view.show();
    EXPECT_FALSE(view.hasFullDiskAccess());
    expectState(false);
}

TEST(SystemSettingsOpener, TakesOnlyTheFullDiskAccessAddressAndOpensNothingHere)
{
    SystemSettingsOpener opener;
    // In this environment the real opener returns false even for its own Full Disk Access address.
    EXPECT_FALSE(opener.open(SystemSettingsOpener::kFullDiskAccessPane));
    EXPECT_FALSE(opener.open(QStringLiteral("file:///etc/passwd")));
}
