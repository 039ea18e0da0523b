// The tabs that edit settings: what each control writes, and that stored values outside the
// controls' entries are shown and never written back.
#include "SettingsTestSupport.h"

#include "foundation/AppSettings.h"
#include "foundation/Paths.h"
#include "kit/KeyCaptureView.h"
#include "kit/KeyRecorderView.h"
#include "kit/PaintedButton.h"
#include "kit/ToggleSwitch.h"
#include "menubar/MenuBarExtra.h"
#include "settings/AboutSettingsSection.h"
#include "settings/CleanModeSettingsSection.h"
#include "settings/GeneralSettingsSection.h"
#include "settings/MenuBarSettingsSection.h"
#include "settings/PopUpPicker.h"
#include "settings/QuarantineSettingsSection.h"
#include "settings/SettingsComponents.h"
#include "settings/SettingsView.h"
#include "settings/StepSlider.h"
#include "shell/TarnbyApp.h"
#include "similarphotos/FeaturePrintCache.h"
#include "support/TestEnvironment.h"
#include "support/ToolTipText.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSysInfo>
#include <QTest>
#include <QThreadPool>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

namespace {
// The shared settings object every test here reads and writes.
AppSettings& settings() { return AppSettings::shared(); }

// Triggers the first menu action whose text equals label exactly. FAIL returns from this helper
// only, so the calling test carries on and its later expectations show what followed.
void choose(PopUpPicker* picker, const QString& label)
{
    for (QAction* action : picker->menu()->actions())
        if (action->text() == label) return action->trigger();
    FAIL() << label.toStdString();
}

// The cache folder as a std::string, for the POSIX calls below.
std::string cacheFolder() { return FeaturePrintCache::folderPath(); }
}  // namespace

TEST(GeneralTab, EachSwitchWritesOnlyItsKeyAndAStrangeAgeStays)
{
    FakeFolderPicker picker;
    // 45 matches none of the age picker's entries, so it selects index -1, and building the tab
    // leaves the stored 45 untouched.
    settings().setOldFileAgeDays(45);
    GeneralSettingsSection tab(settings(), picker);
    EXPECT_EQ(tab.agePicker()->selectedIndex(), -1);
    EXPECT_EQ(settings().oldFileAgeDays(), 45);

    // keys and defaults are parallel arrays in the order of the tab's switch rows.
    const char* keys[] = {"useBinaryUnits", "showHiddenFiles", "launchAtLogin"};
    const bool defaults[] = {true, false, false};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(keys[i]);
        // Comparing the stored key sets before and after the click proves the click writes exactly
        // its own key and no other; the key is absent beforehand because only the default was in
        // effect.
        const QSet<QString> before = storedKeys();
        ToggleSwitch* toggle = tab.switchRows()[i]->toggle();
        EXPECT_EQ(toggle->isOn(), defaults[i]);
        toggle->click();
        EXPECT_EQ(storedKeys() - before, QSet<QString>{QString::fromLatin1(keys[i])});
        EXPECT_EQ(UserDefaults::standard().boolean(keys[i]), !defaults[i]);
        EXPECT_EQ(toggle->isOn(), !defaults[i]);
    }
    // No login item: no autostart entry appears anywhere.
    EXPECT_FALSE(Paths::exists(TestEnvironment::home() + "/.config/autostart"));

    // "90 days" is entry 3 of the age picker and stores 90.
    choose(tab.agePicker(), QStringLiteral("90 days"));
    EXPECT_EQ(settings().oldFileAgeDays(), 90);
    EXPECT_EQ(tab.agePicker()->selectedIndex(), 3);
}

// The cache card reads on a worker; "Clear" empties a real folder, and a linked folder loses only
// the link.
TEST(GeneralTab, CacheSizeAndClear)
{
    // The second pass turns the cache folder into a symbolic link to target, inside a parent
    // created with mode 0700.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked);
        const std::string target = TestEnvironment::home() + "/elsewhere";
        if (linked) {
            ASSERT_EQ(::mkdir(Paths::parentPath(cacheFolder()).c_str(), 0700), 0);
            ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
            ASSERT_EQ(::symlink(target.c_str(), cacheFolder().c_str()), 0);
        }
        // 2048 + 100 = 2148 bytes in total, which the subtitle shows as 2148 / 1024 ≈ 2.10 KB.
        TestEnvironment::writeFile(Paths::join(cacheFolder(), "a.fp"), std::string(2048, 'a'));
        TestEnvironment::writeFile(Paths::join(cacheFolder(), "b.fp"), std::string(100, 'b'));

        FakeFolderPicker picker;
        GeneralSettingsSection tab(settings(), picker);
        // Before the tab is shown no read has happened, so the subtitle says 0 B and Clear is
        // disabled.
        EXPECT_EQ(tab.cacheSubtitle(), GeneralSettingsSection::kCacheSubtitle + "0 B");
        EXPECT_FALSE(tab.clearButton()->isEnabled());
        tab.show();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !tab.isReadingCache(); }));
        EXPECT_EQ(tab.cacheSize(), 2148u);
        EXPECT_EQ(tab.cacheSubtitle(), GeneralSettingsSection::kCacheSubtitle + "2.10 KB");
        EXPECT_TRUE(tab.clearButton()->isEnabled());

        tab.clearButton()->click();
        // Clear disables its button at once; the button stays disabled after the reread finds 0
        // bytes.
        EXPECT_FALSE(tab.clearButton()->isEnabled());
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !tab.isReadingCache(); }));
        EXPECT_EQ(tab.cacheSize(), 0u);
        EXPECT_EQ(tab.cacheSubtitle(), GeneralSettingsSection::kCacheSubtitle + "0 B");
        EXPECT_FALSE(tab.clearButton()->isEnabled());
        // lstat does not follow links, so this checks that the cache path itself is now a real
        // directory with mode 0700, also in the linked pass.
        struct stat st;
        ASSERT_EQ(::lstat(cacheFolder().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // The file in target survives only in the linked pass: clearing removed the link and left
        // the folder it pointed to alone.
        EXPECT_EQ(Paths::exists(target + "/a.fp"), linked);
        ::system(("rm -rf '" + Paths::parentPath(cacheFolder()) + "' '" + target + "'").c_str());
    }
}

TEST(GeneralTab, AnAnswerForATabThatIsGoneIsDropped)
{
    TestEnvironment::writeFile(Paths::join(cacheFolder(), "a.fp"), "x");
    FakeFolderPicker picker;
    auto* tab = new GeneralSettingsSection(settings(), picker);
    tab->show();
    // The tab's cache read is still queued on the global thread pool when the tab is deleted.
    delete tab;  // its read is still on the worker
    // Waiting for the pool and then delivering posted events makes the late answer arrive with its
    // tab gone; reaching SUCCEED means that answer was dropped without a crash.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST(GeneralTab, ExcludedFolders)
{
    const std::string home = TestEnvironment::home();
    const QString h = QString::fromStdString(home);
    FakeFolderPicker picker;
    GeneralSettingsSection tab(settings(), picker);
    EXPECT_TRUE(tab.shownFolders().isEmpty());

    // A cancelled pick asks the picker once and stores nothing, not even an empty list.
    picker.answer = std::nullopt;  // cancelled
    tab.addFolderButton()->click();
    EXPECT_EQ(picker.asked, 1);
    EXPECT_FALSE(UserDefaults::standard().contains("excludedPaths"));

    for (const char* folder : {"/b", "/c", "/x"}) ASSERT_EQ(::mkdir((home + folder).c_str(), 0700), 0);
    // Four answers reduce to three paths: the trailing slash is dropped, "/a/../c" resolves to /c,
    // the second /b is a duplicate, and "~/x" expands to the home folder; first appearance fixes
    // the order.
    picker.answer = QStringList{h + "/b/", h + "/a/../c", h + "/b", QStringLiteral("~/x")};
    tab.addFolderButton()->click();
    EXPECT_EQ(tab.alert(), nullptr);
    const QStringList expected{h + "/b", h + "/c", h + "/x"};
    EXPECT_EQ(settings().excludedPaths(), expected);
    EXPECT_EQ(tab.shownFolders(), expected);
    ASSERT_EQ(tab.removeButtons().size(), 3u);

    // Removal is exact: the row's own text, nothing standardized.
    tab.removeButtons()[0]->click();
    // Removed rows go away through deferred deletion, so posted DeferredDelete events are flushed
    // before the buttons are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(settings().excludedPaths(), (QStringList{h + "/c", h + "/x"}));
    EXPECT_EQ(tab.shownFolders(), settings().excludedPaths());
    EXPECT_EQ(tab.removeButtons().size(), 2u);
}

TEST(GeneralTab, AnExcludedFoldersTooltipShowsItsPathAsPlainText)
{
    // The folder name holds markup characters, so a tooltip interpreted as rich text would show
    // different text.
    const QString path = QString::fromStdString(TestEnvironment::home()) + QStringLiteral("/<b>Work</b> & <i>Co</i>");
    settings().setExcludedPaths({path});
    FakeFolderPicker picker;
    GeneralSettingsSection tab(settings(), picker);
    ASSERT_EQ(tab.shownFolders(), QStringList{path});
    QStringList tips;
    // Every tooltip except the remove buttons' shared one is collected; exactly one is expected,
    // and it must read as the raw path.
    for (const QWidget* child : tab.findChildren<QWidget*>())
        if (!child->toolTip().isEmpty() && child->toolTip() != GeneralSettingsSection::kRemoveTooltip)
            tips << ToolTipText::shown(child->toolTip());
    EXPECT_EQ(tips, QStringList{path});
}

TEST(GeneralTab, AFolderWhoseNameCannotBeStoredIsNotExcluded)
{
    const std::string home = TestEnvironment::home();
    const std::string latin1 = home + "/caf\xE9";  // not UTF-8: the picker's text loses the byte
    const std::string plain = home + "/plain";
    for (const std::string& folder : {latin1, plain}) ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    FakeFolderPicker picker;
    GeneralSettingsSection tab(settings(), picker);

    // Three answers: a name that is not UTF-8, a plain folder, and a folder that does not exist;
    // only the plain one ends up stored.
    picker.answer = QStringList{Paths::display(latin1), Paths::display(plain), Paths::display(home + "/gone")};
    tab.addFolderButton()->click();
    EXPECT_EQ(settings().excludedPaths(), QStringList{Paths::display(plain)});
    EXPECT_EQ(tab.shownFolders(), settings().excludedPaths());
    ASSERT_NE(tab.alert(), nullptr);
    EXPECT_TRUE(tab.alert()->isVisible());
    EXPECT_EQ(tab.alert()->text(), GeneralSettingsSection::kUnstorableFolder);

    // One alert at a time; once it is dismissed, a good choice raises none.
    tab.addFolderButton()->click();
    // Picking the same answers again while the alert is up still leaves a single message box in
    // the tab.
    EXPECT_EQ(tab.findChildren<QMessageBox*>().size(), 1);
    // The alert is deleted later, so DeferredDelete events are flushed before checking that the
    // tab no longer points to it.
    tab.alert()->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tab.alert(), nullptr);
    picker.answer = QStringList{Paths::display(plain)};
    tab.addFolderButton()->click();
    EXPECT_EQ(tab.alert(), nullptr);
}

TEST(MenuBarTab, TheSwitchDrivesTheTrayAndTheThresholdIsStored)
{
    // The completion flag is preset so the app skips onboarding and builds its tray extra.
    UserDefaults::standard().set("onboardingCompleted", QVariant(true));
    TarnbyApp app;
    ASSERT_NE(app.menuBarExtra(), nullptr);
    MenuBarSettingsSection tab(settings());
    EXPECT_TRUE(tab.widgetSwitch()->toggle()->isOn());
    // Turning the switch off stores false and, once events are processed, removes the running
    // app's tray extra; a second app launched while it is off creates none.
    tab.widgetSwitch()->toggle()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(UserDefaults::standard().boolean("showMenuBarWidget"), false);
    EXPECT_EQ(app.menuBarExtra(), nullptr);
    {
        TarnbyApp next;
        EXPECT_EQ(next.menuBarExtra(), nullptr);
    }
    tab.widgetSwitch()->toggle()->click();
    QCoreApplication::processEvents();
    EXPECT_NE(app.menuBarExtra(), nullptr);

    EXPECT_EQ(tab.thresholdPicker()->shownText(), QStringLiteral("10%"));
    choose(tab.thresholdPicker(), QStringLiteral("15%"));
    EXPECT_EQ(UserDefaults::standard().integer("lowDiskThresholdPercent"), 15);
    EXPECT_EQ(tab.thresholdPicker()->shownText(), QStringLiteral("15%"));
    // 12 set from code matches no entry, so the picker selects none and the stored 12 is kept as
    // it is.
    settings().setLowDiskThresholdPercent(12);
    EXPECT_EQ(tab.thresholdPicker()->selectedIndex(), -1);
    EXPECT_EQ(settings().lowDiskThresholdPercent(), 12);
}

TEST(QuarantineTab, StepperChipsAndStrangeStoredValues)
{
    QuarantineSettingsSection tab(settings());
    // The default of 7 days selects chip 1 of 4.
    EXPECT_EQ(tab.shownDays(), QStringLiteral("7"));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(tab.isChipSelected(i), i == 1);

    struct Case {
        int64_t from;
        bool plus;
        int64_t to;
    };
    // The stepper stays within 1 to 90: 0 plus gives 1, 1 minus stays 1, 89 plus gives 90, 90 plus
    // stays 90, and 91 minus gives 90, while -5 minus leaves -5 as stored.
    const Case cases[] = {{0, true, 1}, {1, false, 1}, {89, true, 90}, {90, true, 90}, {91, false, 90}, {-5, false, -5},
                          {7, true, 8}};
    for (const Case& c : cases) {
        settings().setQuarantinePurgeDays(c.from);
        EXPECT_EQ(tab.shownDays(), QString::number(c.from));
        (c.plus ? tab.plusButton() : tab.minusButton())->click();
        EXPECT_EQ(settings().quarantinePurgeDays(), c.to) << c.from << (c.plus ? " plus" : " minus");
    }
    // The last case left 8, which no chip stands for.
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(tab.isChipSelected(i));  // 8

    // Chip 3 writes 30 and becomes the only chip selected.
    tab.chips()[3]->click();
    EXPECT_EQ(UserDefaults::standard().integer("quarantinePurgeDays"), 30);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(tab.isChipSelected(i), i == 3);
}

TEST(CleanModeTab, DefaultsSliderChipsAndReminder)
{
    CleanModeSettingsSection tab(settings());
    tab.resize(560, 400);
    tab.show();
    // Defaults: the Space key, reminder Off, a 10 s hold and chip 1 selected.
    EXPECT_EQ(tab.keyButton()->text(), QStringLiteral("Space"));
    EXPECT_EQ(tab.reminderPicker()->shownText(), QStringLiteral("Off"));
    EXPECT_EQ(tab.shownHold(), QStringLiteral("10s"));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(tab.isChipSelected(i), i == 1);

    StepSlider* slider = tab.holdSlider();
    const QRectF track = slider->trackRect();
    // A click 2 pixels past the track's right end sets the maximum of 30, stored as a double
    // rather than an integer.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(int(track.right()) + 2, int(track.center().y())));
    const QVariant stored = UserDefaults::standard().object("cleanModeHoldDuration");
    EXPECT_EQ(stored.typeId(), QMetaType::Double);
    EXPECT_EQ(stored.toDouble(), 30.0);
    EXPECT_EQ(tab.shownHold(), QStringLiteral("30s"));
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(tab.isChipSelected(i));

    // Chip 2 stores 15 and also moves the slider, so the value under the knob's centre reads 15.
    tab.chips()[2]->click();
    EXPECT_EQ(settings().cleanModeHoldDuration(), 15.0);
    EXPECT_EQ(slider->valueAt(slider->knobCenter().x()), 15.0);
    EXPECT_EQ(tab.shownHold(), QStringLiteral("15s"));

    // "Every 2 weeks" stores 14 days.
    choose(tab.reminderPicker(), QStringLiteral("Every 2 weeks"));
    EXPECT_EQ(UserDefaults::standard().integer("cleaningReminderDays"), 14);

    // A stored duration between steps shows its whole seconds and selects no chip.
    settings().setCleanModeHoldDuration(15.7);
    // 15.7 is truncated, not rounded, so the text shows 15s rather than 16s.
    EXPECT_EQ(tab.shownHold(), QStringLiteral("15s"));
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(tab.isChipSelected(i));
}

TEST(CleanModeTab, HoldTextOfOddDurations)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Whole seconds are taken by truncating toward zero: 29.99 gives 29, -2.5 gives -2, 0.4 gives
    // 0. NaN, both infinities and 1e9 show a dash, while 999999999.5 still prints 999999999, so
    // the cutoff lies between those two.
    const std::pair<double, const char*> cases[] = {{10, "10s"}, {29.99, "29s"}, {-2.5, "-2s"}, {0.4, "0s"},
                                                    {nan, "—s"}, {inf, "—s"},    {-inf, "—s"},  {1e9, "—s"},
                                                    {999999999.5, "999999999s"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(CleanModeSettingsSection::holdText(seconds), QString::fromUtf8(text)) << seconds;
}

// Recording: the key button starts and cancels; the next key (modifiers aside) is stored as its
// macOS code and name.
TEST(CleanModeTab, RecordingAKey)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        uint16_t code;
        const char* name;
    };
    // Each case is the key pressed, its modifiers, and the code and name expected in storage;
    // keypad 1 has no name of its own and is stored as "Key 83", and shifted A is stored with code
    // 0.
    const Case cases[] = {
        {Qt::Key_F5, {}, 96, "F5"},
        {Qt::Key_1, Qt::KeypadModifier, 83, "Key 83"},
        {Qt::Key_Escape, {}, 53, "Escape"},
        {Qt::Key_A, Qt::ShiftModifier, 0, "A"},
    };
    SettingsView view;
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.tabButton(SettingsView::SettingsSection::cleanMode)->click();
    auto* tab = qobject_cast<CleanModeSettingsSection*>(view.currentTab());
    ASSERT_TRUE(tab);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tab->keyButton()->click();
        ASSERT_TRUE(tab->isRecordingKey());
        EXPECT_EQ(tab->keyButton()->text(), CleanModeSettingsSection::kPressAnyKey);
        // Shift pressed alone is a modifier only, so recording goes on.
        QTest::keyClick(tab->keyRecorder()->captureView(), Qt::Key_Shift, Qt::ShiftModifier);  // a modifier alone
        EXPECT_TRUE(tab->isRecordingKey());
        QTest::keyClick(tab->keyRecorder()->captureView(), Qt::Key(c.key), c.modifiers);
        // Recording ends asynchronously after the key, so the test waits for it.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !tab->isRecordingKey(); }));
        EXPECT_EQ(UserDefaults::standard().integer("cleanModeKeyCode"), c.code);
        EXPECT_EQ(UserDefaults::standard().string("cleanModeKeyName"), QString::fromUtf8(c.name));
        EXPECT_EQ(tab->keyButton()->text(), QString::fromUtf8(c.name));
    }

    // A second click cancels; leaving the tab while recording comes back idle.
    tab->keyButton()->click();
    tab->keyButton()->click();
    EXPECT_FALSE(tab->isRecordingKey());
    // Recording is started and the tab is left and reopened; the reopened tab is fetched again
    // because switching tabs builds a new widget.
    tab->keyButton()->click();
    view.tabButton(SettingsView::SettingsSection::about)->click();
    view.tabButton(SettingsView::SettingsSection::cleanMode)->click();
    tab = qobject_cast<CleanModeSettingsSection*>(view.currentTab());
    ASSERT_TRUE(tab);
    EXPECT_FALSE(tab->isRecordingKey());
    // The cancelled recordings kept the last key stored, A with code 0.
    EXPECT_EQ(settings().cleanModeKeyCode(), 0);
    EXPECT_EQ(settings().cleanModeKeyName(), QStringLiteral("A"));
}

TEST(AboutTab, IconFallbackAndSystemRows)
{
    AboutSettingsSection withIcon;
    EXPECT_TRUE(withIcon.showsAppIcon());
    // A resource path that does not exist makes the tab fall back from the app icon.
    AboutSettingsSection fallback(QStringLiteral(":/app/NoSuchIcon.svg"));
    EXPECT_FALSE(fallback.showsAppIcon());
    // The rows hold the system name, the CPU architecture and the Qt version the tests were
    // compiled with, in that order.
    const auto rows = withIcon.systemRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], std::make_pair(QStringLiteral("System"), QSysInfo::prettyProductName()));
    EXPECT_EQ(rows[1], std::make_pair(QStringLiteral("Architecture"), QSysInfo::currentCpuArchitecture()));
    EXPECT_EQ(rows[2], std::make_pair(QStringLiteral("Qt"), QStringLiteral(QT_VERSION_STR)));
}
