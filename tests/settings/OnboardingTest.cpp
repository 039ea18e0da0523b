// The first-run screen on a manual clock, and the launch gate that decides whether it shows.
#include "SettingsTestSupport.h"

#include "kit/PaintedButton.h"
#include "onboarding/OnboardingView.h"
#include "platform/FileRevealer.h"
#include "platform/FullDiskAccess.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/TarnbyApp.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace {
// Records each path the screen asks to reveal instead of revealing it, so a test can check that
// nothing was asked.
class RecordingRevealer : public FileRevealer {
public:
    std::vector<std::string> revealed;
    void reveal(const std::string& path) override { revealed.push_back(path); }
};

// Installs its manual clock as the shared clock before the view is built, so every delay the view
// schedules waits for an explicit advance; each boolean the view passes to its completion callback
// is appended to written.
struct Onboarding {
    ManualClock clock;
    std::vector<bool> written;
    std::unique_ptr<OnboardingView> view;
    Onboarding()
    {
        Clock::setShared(&clock);
        view = std::make_unique<OnboardingView>([this](bool v) { written.push_back(v); });
        view->resize(900, 700);
        view->show();
    }
    // The view is destroyed while the clock is still shared, and only then is the shared clock
    // reset; the clock member itself is destroyed after this body.
    ~Onboarding()
    {
        view.reset();
        Clock::setShared(nullptr);
    }
};
}  // namespace

TEST(Onboarding, StepsLightUpInTurn)
{
    Onboarding o;
    for (PaintedButton* b : {o.view->openSettingsButton(), o.view->grantedButton(), o.view->continueButton()})
        EXPECT_EQ(b->window(), o.view.get());  // on the screen, not windows of their own
    EXPECT_TRUE(o.view->animateIn());
    EXPECT_TRUE(o.view->pulseGlow());
    EXPECT_EQ(o.view->currentStep(), 0);
    EXPECT_TRUE(o.view->isStepHighlighted(0));
    EXPECT_FALSE(o.view->isStepHighlighted(1));
    // Each pair is an absolute time in seconds and the step expected then; the loop advances by
    // the gap from the previous entry, e.g. 0.31 to 0.61 advances 0.30 and expects step 1. Step 0
    // holds past 0.31 s, one step is added by each of 0.61, 0.91 and 1.21 s, and it stays at 3
    // afterwards.
    const std::pair<double, int> timeline[] = {{0.29, 0}, {0.31, 0}, {0.61, 1}, {0.91, 2}, {1.21, 3}, {5.0, 3}};
    double at = 0;
    for (const auto& [time, step] : timeline) {
        o.clock.advance(time - at);
        at = time;
        EXPECT_EQ(o.view->currentStep(), step) << time;
    }
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(o.view->isStepHighlighted(row));
    // Steps advancing on their own never report completion.
    EXPECT_TRUE(o.written.empty());
}

TEST(Onboarding, OpenSystemSettingsJumpsToTheLastStepAndLaterUpdatesStillLand)
{
    FakeSettingsOpener opener;
    RecordingRevealer revealer;
    FileRevealer::setShared(&revealer);
    Onboarding o;
    // At 0.4 s the screen is still on step 0, by the timeline of the test above.
    o.clock.advance(0.4);
    o.view->openSettingsButton()->click();
    EXPECT_EQ(o.view->currentStep(), 2);
    EXPECT_EQ(opener.opened, QStringList{SystemSettingsOpener::kFullDiskAccessPane});
    EXPECT_TRUE(revealer.revealed.empty());  // no app in /Applications here
    // The scheduled step updates still run after the jump: at 0.6 s in total the shown step falls
    // back to 1, and at 1.2 s it reaches 3.
    o.clock.advance(0.2);
    EXPECT_EQ(o.view->currentStep(), 1);
    o.clock.advance(0.6);
    EXPECT_EQ(o.view->currentStep(), 3);
    EXPECT_TRUE(o.written.empty());
}

TEST(Onboarding, GrantedEndsAfterHalfASecondAndContinueAtOnce)
{
    {
        Onboarding o;
        o.view->grantedButton()->click();
        // Clicking starts a delayed check instead of completing at once; the completion arrives
        // only once 0.5 s have passed, so 0.49 writes nothing and 0.51 writes true.
        EXPECT_TRUE(o.view->isCheckingAccess());
        o.clock.advance(0.49);
        EXPECT_TRUE(o.written.empty());
        o.clock.advance(0.02);
        EXPECT_FALSE(o.view->isCheckingAccess());
        EXPECT_EQ(o.written, std::vector<bool>{true});
    }
    {
        Onboarding o;
        o.view->grantedButton()->click();
        // Continue writes true immediately even with a check pending, and the pending check still
        // writes its own true at 0.5 s, giving two entries.
        o.view->continueButton()->click();  // while a check is pending
        EXPECT_EQ(o.written, std::vector<bool>{true});
        o.clock.advance(0.5);
        EXPECT_EQ(o.written, (std::vector<bool>{true, true}));
    }
    {
        // A screen gone mid-delay takes its pending work with it.
        Onboarding o;
        o.view->grantedButton()->click();
        // Destroying the view before its delay ends must leave no callback to run and no work
        // queued on the clock.
        o.view.reset();
        o.clock.advance(2);
        EXPECT_TRUE(o.written.empty());
        EXPECT_EQ(o.clock.pendingCount(), 0u);
    }
}

// The launch gate: onboarding only when access was not found and onboarding never completed.
TEST(Onboarding, TheLaunchGate)
{
    // probe is what the stubbed access check answers, stored whether the completion flag is set
    // beforehand, onboarding whether the onboarding screen is expected.
    struct Case {
        bool probe;
        bool stored;
        bool onboarding;
    };
    // Only the case with neither access found nor completion stored expects onboarding; either one
    // alone opens the main view.
    for (const Case c : {Case{false, false, true}, Case{false, true, false}, Case{true, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.probe << c.stored);
        UserDefaults::standard().remove("onboardingCompleted");
        if (c.stored) UserDefaults::standard().set("onboardingCompleted", QVariant(true));
        FullDiskAccess::setProbe([&](const std::vector<std::string>&) { return c.probe; });
        TarnbyApp app;
        EXPECT_EQ(qobject_cast<OnboardingView*>(app.window().content()) != nullptr, c.onboarding);
        EXPECT_EQ(app.window().mainView() != nullptr, !c.onboarding);
        // Launching neither writes nor removes the completion flag.
        EXPECT_EQ(UserDefaults::standard().contains("onboardingCompleted"), c.stored);
    }
    // The system's own answer: a fresh, readable home on this machine opens the main view.
    FullDiskAccess::setProbe({});
    // With the probe reset to an empty function, the app's own check runs against the test's home
    // folder.
    UserDefaults::standard().remove("onboardingCompleted");
    TarnbyApp app;
    EXPECT_NE(app.window().mainView(), nullptr);
    EXPECT_FALSE(UserDefaults::standard().contains("onboardingCompleted"));
}

TEST(Onboarding, GrantedInTheAppStoresCompletionAndShowsTheMainView)
{
    ManualClock clock;
    Clock::setShared(&clock);
    // The probe always refuses, so with no stored flag the app opens on onboarding.
    FullDiskAccess::setProbe([](const std::vector<std::string>&) { return false; });
    {
        TarnbyApp app;
        app.window().show();
        auto* onboarding = qobject_cast<OnboardingView*>(app.window().content());
        ASSERT_TRUE(onboarding);
        onboarding->grantedButton()->click();
        // The click alone stores nothing; after the 0.5 s delay the flag is true and the window
        // has switched to the main view.
        EXPECT_FALSE(UserDefaults::standard().contains("onboardingCompleted"));
        clock.advance(0.5);
        EXPECT_EQ(UserDefaults::standard().boolean("onboardingCompleted"), true);
        EXPECT_NE(app.window().mainView(), nullptr);
    }
    // Unregistered only after the app's scope has ended, so nothing the app scheduled outlives the
    // registration.
    Clock::setShared(nullptr);
}
