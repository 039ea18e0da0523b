// The developer cleanup screen over the shared service with stand-in programs and a fake runner:
// which body shows and how it comes in, the header by tools found, cards rising in as tools are
// found, result lines, and Clean All's snapshot.
#include "devcleanup/DevCleanupView.h"
#include "kit/AnimatedValue.h"
#include "kit/CapsuleActionButton.h"
#include "kit/CardScrollArea.h"
#include "kit/HeaderStat.h"
#include "kit/ModuleHeader.h"
#include "kit/SlideFade.h"
#include "kit/SymbolLine.h"
#include "kit/TaskCard.h"
#include "kit/TextBlock.h"
#include "support/Gate.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>

using Kind = DevCleanupService::Kind;

namespace {
std::string program(const std::string& name)
{
    const std::string path = TestEnvironment::writeFile(TestEnvironment::scratch("bin") + "/" + name, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

class DevCleanupScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        AnimatedValue::setAnimationsEnabled(false);
        auto sources = DevCleanupService::defaultSources();
        sources.programCandidates = [this](Kind kind) { return candidates[kind]; };
        sources.cacheSize = [this](const std::vector<std::string>&) {
            if (const auto gate = sizeGate) gate->pass();
            return uint64_t(0);
        };
        service().setSources(sources);
        ShellRunner::setFake([this](const std::string& exe, const std::vector<std::string>& args) {
            const std::string name = exe.substr(exe.rfind('/') + 1);
            {
                std::lock_guard lock(mutex);
                cleaned.push_back(name + " " + (args.empty() ? "" : args.back()));
            }
            if (const auto gate = brewGate; gate && name == "brew") gate->pass();
            return args.size() > 1 && args[1] == "clean" ? failure : ShellRunner::Result::success("");
        });
    }
    void TearDown() override { AnimatedValue::setAnimationsEnabled(true); }
    static DevCleanupService& service() { return DevCleanupService::shared(); }

    std::map<Kind, std::vector<std::string>> candidates;
    std::shared_ptr<Gate> sizeGate, brewGate;
    std::mutex mutex;
    std::vector<std::string> cleaned;
    ShellRunner::Result failure = ShellRunner::Result::failure(
        std::make_shared<ShellRunner::CommandError>("npm", "npm ERR! one\nnpm ERR! two\nnpm ERR! three\nnpm ERR! four"));
};
}  // namespace

TEST_F(DevCleanupScreen, BodyAndHeaderFollowTheToolsFound)
{
    // First pass held before anything is found: the placeholder.
    sizeGate = std::make_shared<Gate>();
    auto view = std::make_unique<DevCleanupView>(service());
    view->show();
    EXPECT_TRUE(service().isDetecting());
    EXPECT_EQ(view->body(), DevCleanupView::Body::detecting);
    EXPECT_EQ(view->header()->scanButton()->shownText(), QStringLiteral("Scan"));
    EXPECT_FALSE(view->toolCount());
    sizeGate->open();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return !service().isDetecting(); }));
    EXPECT_EQ(view->body(), DevCleanupView::Body::empty);
    EXPECT_FALSE(view->cleanAllButton());

    // A later pass finds Homebrew and npm: the list replaces the empty state, even while detecting.
    candidates[Kind::homebrew] = {program("brew")};
    candidates[Kind::npm] = {program("npm")};
    sizeGate = std::make_shared<Gate>();
    view->header()->scanButton()->click();
    EXPECT_EQ(view->body(), DevCleanupView::Body::detecting);
    sizeGate->open();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return !service().isDetecting(); }));
    EXPECT_EQ(view->body(), DevCleanupView::Body::list);
    EXPECT_EQ(view->header()->scanButton()->shownText(), QStringLiteral("Rescan"));
    ASSERT_TRUE(view->toolCount());
    EXPECT_EQ(view->toolCount()->value(), QStringLiteral("2"));
    EXPECT_EQ(view->toolCount()->caption(), QStringLiteral("tools detected"));
    EXPECT_FALSE(view->card(Kind::docker));
    ASSERT_TRUE(view->card(Kind::npm));
    EXPECT_EQ(view->card(Kind::npm)->lineBlocks()[0]->text(), QStringLiteral("Cache is clean"));
    EXPECT_EQ(view->card(Kind::npm)->lineBlocks()[1]->text(),
              QStringLiteral("npm cache clean --force — clears the npm download cache"));
    // A rescan keeps the list.
    sizeGate = std::make_shared<Gate>();
    view->header()->scanButton()->click();
    EXPECT_EQ(view->body(), DevCleanupView::Body::list);
    EXPECT_TRUE(view->header()->isScanning());
    sizeGate->open();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return !service().isDetecting(); }));
}

TEST_F(DevCleanupScreen, CleanAllTakesTheToolsOnceAndSkipsOneAlreadyCleaning)
{
    candidates[Kind::docker] = {program("docker")};
    candidates[Kind::homebrew] = {program("brew")};
    candidates[Kind::npm] = {program("npm")};
    auto view = std::make_unique<DevCleanupView>(service());
    view->show();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return !service().isDetecting(); }));
    {
        std::lock_guard lock(mutex);
        cleaned.clear();  // the Docker probe
    }

    // Homebrew is being cleaned from its card when Clean All starts, and until it has ended.
    brewGate = std::make_shared<Gate>();
    view->card(Kind::homebrew)->button()->click();
    EXPECT_EQ(view->card(Kind::homebrew)->button()->shownText(), QStringLiteral("Cleaning…"));
    view->cleanAllButton()->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !view->isCleaningAll(); }));
    EXPECT_FALSE(view->cleanAllButton()->isBusy());
    EXPECT_TRUE(service().tool(Kind::homebrew).isRunning);
    brewGate->open();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return !service().tool(Kind::homebrew).isRunning; }));

    std::lock_guard lock(mutex);
    for (const char* clean : {"docker -f", "brew cleanup", "npm --force"})
        EXPECT_EQ(std::count(cleaned.begin(), cleaned.end(), clean), 1) << clean;

    SymbolLine* npmResult = view->card(Kind::npm)->resultLine();
    ASSERT_TRUE(npmResult);
    EXPECT_EQ(npmResult->symbol(), QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(npmResult->textBlock()->lines(2000).size(), 3);
    SymbolLine* dockerResult = view->card(Kind::docker)->resultLine();
    ASSERT_TRUE(dockerResult);
    EXPECT_EQ(dockerResult->textBlock()->text(), QStringLiteral("Done — nothing to remove"));
}

// The list rises in over the placeholder with its count shown at once; a tool found by a later pass
// rises in as its card while the listed one stays put, and the count rolls.
TEST_F(DevCleanupScreen, TheListAndLaterFoundCardsRiseIn)
{
    AnimatedValue::setAnimationsEnabled(true);
    candidates[Kind::homebrew] = {program("brew")};
    auto view = std::make_unique<DevCleanupView>(service());
    auto rising = [](QWidget* w) { return qobject_cast<SlideFadeEffect*>(w->graphicsEffect()) != nullptr; };
    // Looked at in the turn the screen changed (connected after the screen's own refresh).
    std::optional<bool> listRose, brewRose, npmRose, brewMoved, countRolledIn, countRolledOn;
    QObject::connect(&service(), &DevCleanupService::changed, view.get(), [&] {
        if (!listRose && view->body() == DevCleanupView::Body::list) {
            listRose = rising(view->list());
            brewRose = rising(view->card(Kind::homebrew));  // comes in with the list, not by itself
            countRolledIn = view->toolCount()->isRolling();  // a new count shows at once
        }
        if (!npmRose && view->card(Kind::npm)) {
            npmRose = rising(view->card(Kind::npm));
            brewMoved = rising(view->card(Kind::homebrew));
            countRolledOn = view->toolCount()->isRolling();
        }
    });
    view->show();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return !service().isDetecting(); }));
    EXPECT_EQ(listRose, true);
    EXPECT_EQ(brewRose, false);
    EXPECT_EQ(countRolledIn, false);

    // A later pass finds npm: its card rises in, Homebrew's stays where it is.
    // The list has come to rest by then: no card can rise inside a rising list.
    for (SlideFadeEffect* entering : view->findChildren<SlideFadeEffect*>()) entering->seek(5.0);
    QCoreApplication::processEvents();
    candidates[Kind::npm] = {program("npm")};
    view->header()->scanButton()->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return !service().isDetecting(); }));
    EXPECT_EQ(npmRose, true);
    EXPECT_EQ(brewMoved, false);
    EXPECT_EQ(countRolledOn, true);
}
