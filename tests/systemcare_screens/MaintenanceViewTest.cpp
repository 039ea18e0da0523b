// The maintenance screen over the shared service with faked runners: cards and key badges, outcome
// lines and their clamping, Run All passing over a task already running.
#include "kit/AnimatedValue.h"
#include "kit/CapsuleActionButton.h"
#include "kit/ModuleHeader.h"
#include "kit/SymbolLine.h"
#include "kit/TaskCard.h"
#include "kit/TextBlock.h"
#include "maintenance/MaintenanceView.h"
#include "support/FakeAdminRunner.h"
#include "support/Gate.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>

using Kind = MaintenanceService::MaintenanceTaskKind;

namespace {
// Holds the DNS flush until the gate opens; answers the other administrator tasks at once.
class HeldAdminRunner : public AdminRunner {
public:
    // The test keeps its own copy of the gate so it can open it later.
    explicit HeldAdminRunner(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    // Only the resolvectl path is counted and held; every executable gets an empty answer. The
    // count rises before gate_->pass(), so it shows a flush that has started even while it is
    // held.
    std::string run(const std::string& executable, const std::vector<std::string>&, ShellRunner::Stopper*) override
    {
        if (executable == "/usr/bin/resolvectl") {
            ++flushes;
            gate_->pass();
        }
        return {};
    }
    // Read by the test with load().
    std::atomic<int> flushes{0};

private:
    std::shared_ptr<Gate> gate_;
};

class MaintenanceScreen : public ::testing::Test {
protected:
    // Animations are off so the cards change at once. The source predicate answers true for every
    // kind, and the default shell fake succeeds with empty output.
    void SetUp() override
    {
        AnimatedValue::setAnimationsEnabled(false);
        service().setSources({[](Kind) { return true; }});
        ShellRunner::setFake([](const std::string&, const std::vector<std::string>&) { return ShellRunner::Result::success(""); });
    }
    // The animation switch is static, so it is turned back on for the tests that follow.
    void TearDown() override { AnimatedValue::setAnimationsEnabled(true); }
    static MaintenanceService& service() { return MaintenanceService::shared(); }
};
}  // namespace

TEST_F(MaintenanceScreen, CardsStartIdleAndOnlyAdministratorTasksCarryTheKey)
{
    MaintenanceView view(service());
    EXPECT_EQ(view.header()->scanButton()->shownText(), QStringLiteral("Run All"));
    EXPECT_FALSE(view.header()->isScanning());
    for (Kind kind : MaintenanceService::allKinds()) {
        TaskCard* card = view.card(kind);
        SCOPED_TRACE(card->titleLabel()->text().toStdString());
        EXPECT_EQ(card->button()->shownText(), QStringLiteral("Run"));
        EXPECT_FALSE(card->resultLine());
        // Only these two kinds are keyed. Both the presentation flag and a child widget carrying
        // the key tooltip are checked.
        const bool keyed = kind == Kind::rebuildSpotlight || kind == Kind::flushDNS;
        EXPECT_EQ(MaintenanceView::presentation(kind).needsAdministrator, keyed);
        const QList<QWidget*> badges = card->findChildren<QWidget*>();
        const bool hasKey = std::any_of(badges.begin(), badges.end(),
                                        [](QWidget* w) { return w->toolTip() == QStringLiteral("Requires administrator password"); });
        EXPECT_EQ(hasKey, keyed);
    }
    EXPECT_EQ(view.card(Kind::rebuildLaunchServices)->lineBlocks()[0]->text(),
              QStringLiteral("Rebuilds the app database. Fixes duplicate entries in \"Open With\" menus and wrong app icons."));
}

TEST_F(MaintenanceScreen, OutcomeLinesShowSuccessWholeAndFailureInTwoLines)
{
    // Six hundred characters, far more than two lines at width 300 can hold.
    const std::string longText(600, 'x');
    // The qlmanage call succeeds; every other executable fails with the long text.
    ShellRunner::setFake([longText](const std::string& exe, const std::vector<std::string>&) {
        if (exe == "/usr/bin/qlmanage") return ShellRunner::Result::success("");
        return ShellRunner::Result::failure(std::make_shared<ShellRunner::CommandError>(exe, longText));
    });
    std::filesystem::create_directories(TestEnvironment::home() + "/.local/share/applications");
    MaintenanceView view(service());
    view.resize(900, 700);
    view.show();
    view.card(Kind::resetQuickLook)->button()->click();
    view.card(Kind::rebuildLaunchServices)->button()->click();
    // Two outcomes means both started tasks have finished.
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return service().outcomes().size() == 2; }));

    SymbolLine* success = view.card(Kind::resetQuickLook)->resultLine();
    ASSERT_TRUE(success);
    EXPECT_EQ(success->symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(success->textBlock()->text(), QStringLiteral("QuickLook cache reset"));
    SymbolLine* failure = view.card(Kind::rebuildLaunchServices)->resultLine();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->symbol(), QStringLiteral("xmark.circle.fill"));
    // Laid out at width 300, the failure is clamped to two lines, ending in an ellipsis.
    const QStringList lines = failure->textBlock()->lines(300);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
    // After a success the button shows Run again.
    EXPECT_EQ(view.card(Kind::resetQuickLook)->button()->shownText(), QStringLiteral("Run"));
}

TEST_F(MaintenanceScreen, RunAllPassesOverATaskAlreadyRunning)
{
    auto gate = std::make_shared<Gate>();
    auto runner = std::make_unique<HeldAdminRunner>(gate);
    HeldAdminRunner* admin = runner.get();
    // The raw pointer stays usable for reading flushes after ownership moves to the shared runner.
    AdminRunner::setShared(std::move(runner));
    auto view = std::make_unique<MaintenanceView>(service());

    // The last task waits too, so the sequence is seen under way.
    auto lastGate = std::make_shared<Gate>();
    // Holding qlmanage keeps Run All under way while the test looks at it.
    ShellRunner::setFake([lastGate](const std::string& exe, const std::vector<std::string>&) {
        if (exe == "/usr/bin/qlmanage") lastGate->pass();
        return ShellRunner::Result::success("");
    });

    // The flush started from its card is held at the gate, so it is still running on the next
    // line.
    view->card(Kind::flushDNS)->button()->click();
    EXPECT_TRUE(service().isRunning(Kind::flushDNS));
    EXPECT_EQ(view->card(Kind::flushDNS)->button()->shownText(), QStringLiteral("Running…"));
    view->header()->scanButton()->click();
    // Reaching the held qlmanage task means Run All has passed the earlier ones, including an
    // outcome for reclaimPurgeable.
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return service().isRunning(Kind::resetQuickLook); }));
    EXPECT_TRUE(view->isRunningAll());
    EXPECT_TRUE(view->header()->isScanning());
    EXPECT_TRUE(service().outcomes().count(Kind::reclaimPurgeable));
    lastGate->open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !view->isRunningAll(); }));
    EXPECT_FALSE(view->header()->isScanning());
    // The flush started from its card still waits, and was not started a second time.
    EXPECT_TRUE(service().isRunning(Kind::flushDNS));
    // Still one: Run All did not start the flush a second time.
    EXPECT_EQ(admin->flushes.load(), 1);

    gate->open();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return !service().isRunning(Kind::flushDNS); }));
    EXPECT_EQ(admin->flushes.load(), 1);
    // Once the held flush ends, the five outcomes include its own.
    EXPECT_EQ(service().outcomes().size(), 5u);
}
