#include "shell/TarnbyApp.h"

#include "foundation/AppSettings.h"
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "menubar/MenuBarExtra.h"
#include "onboarding/OnboardingView.h"
#include "platform/FullDiskAccess.h"
#include "platform/HomeOwnership.h"
#include "platform/RecoveryRecord.h"
#include "platform/RunningInstance.h"
#include "platform/UserDefaults.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineService.h"
#include "shell/AppStyle.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "startup/ProcessMonitorService.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QTimer>
#include <clocale>

namespace {
// The program's stores in the home that a run as root would leave as root's: the settings and the
// quarantine.
std::vector<HomeOwnership::Place> ownStores()
{
    const std::string settings = UserDefaults::pathForDomain(UserDefaults::kAppDomain);
    return {
        {Paths::parentPath(settings), {Paths::lastComponent(settings)}},
        {Paths::join(Paths::homeDirectory(), QuarantineService::kFolderName),
         {QuarantineManifest::kFileName, QuarantineManifest::kPreviousFileName, QuarantineManifest::kJournalFileName}},
    };
}
}  // namespace

TarnbyApp::TarnbyApp() : trayAvailable_(&QSystemTrayIcon::isSystemTrayAvailable)
{
    // Said once, before the stores find they cannot read what is root's (and keep it as it is).
    const QString leftByRoot = HomeOwnership::reportLeftByRoot(ownStores());
    placeToolkitSettings();
    // What a killed run left under private names is finished or put back first thing, off the
    // window's thread; the quarantine waits for it before it loads.
    QThreadPool::globalInstance()->start([] { RecoveryRecord::resolveLeftovers(); });
    hasFullDiskAccess_ = checkFullDiskAccess();
    AppSettings& settings = AppSettings::shared();
    // The monitor follows "diskSpaceChanged" from the start, before any screen reads it.
    ProcessMonitorService::shared();
    window_ = std::make_unique<MainWindow>();
    window_->installEventFilter(this);
    showContent();
    connect(&settings, &AppSettings::changed, this, &TarnbyApp::updateTray);
    updateTray();
    if (!leftByRoot.isEmpty()) showLeftByRoot(leftByRoot);
}

TarnbyApp::~TarnbyApp()
{
    window_->removeEventFilter(this);
}

void TarnbyApp::prepareProcess()
{
    // Qt adopts the user's locale for the C library; number texts must not depend on it.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Reradaz"));
    QApplication::setApplicationDisplayName(QStringLiteral("Mirel's Reradaz"));
    QApplication::setDesktopFileName(QStringLiteral("reradaz"));
    AppStyle::install();
    AppFonts::install();
    // Qt's animation clock wakes the thread only as often as the motions on show need.
    AnimatedValue::paceAnimationClock(true);
}

bool TarnbyApp::eventFilter(QObject* watched, QEvent* event)
{
    // Decided at the moment of closing: a tray that went away since means closing quits again.
    if (watched == window_.get() && event->type() == QEvent::Close)
        QApplication::setQuitOnLastWindowClosed(!(extra_ && trayAvailable_()));
    return QObject::eventFilter(watched, event);
}

void TarnbyApp::openMainWindow()
{
    if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void TarnbyApp::showLeftByRoot(const QString& text)
{
    // Over the window once it shows, and not modal: the rest of the app works meanwhile, and the
    // command can be selected and copied from it.
    auto* box = new QMessageBox(QMessageBox::Warning, HomeOwnership::kLeftByRootTitle, text, QMessageBox::Ok, window_.get());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // Outside text (a folder's name) stays plain.
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QTimer::singleShot(0, box, [box] {
        box->show();
        box->raise();
    });
}

void TarnbyApp::follow(RunningInstance& instance)
{
    connect(&instance, &RunningInstance::showRequested, this, &TarnbyApp::openMainWindow);
}

void TarnbyApp::placeToolkitSettings()
{
    // The folder dialog writes its history there; by default that is a file of its own in ~/.config.
    const std::string folder = Paths::parentPath(UserDefaults::pathForDomain(UserDefaults::kAppDomain));
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QFile::decodeName(QByteArray::fromStdString(folder)));
}

bool TarnbyApp::checkFullDiskAccess()
{
    const std::string home = Paths::homeDirectory();
    return FullDiskAccess::check({home + "/Library/Safari", home + "/Library/Messages", home + "/Library/Cookies",
                                  "/Library/Application Support/com.apple.TCC"});
}

bool TarnbyApp::onboardingCompleted() const
{
    return UserDefaults::standard().boolean(kOnboardingCompletedKey).value_or(false);
}

void TarnbyApp::setOnboardingBinding(bool value)
{
    if (!value) return;
    const bool wasShowingMain = onboardingBinding();
    UserDefaults::standard().set(kOnboardingCompletedKey, QVariant(true));
    hasFullDiskAccess_ = true;
    if (!wasShowingMain) showContent();
}

void TarnbyApp::showContent()
{
    if (onboardingBinding()) {
        window_->setContent(new MainView);
    } else {
        window_->setContent(new OnboardingView([this](bool v) { setOnboardingBinding(v); }));
    }
}

bool TarnbyApp::menuBarInserted() const { return AppSettings::shared().showMenuBarWidget(); }

void TarnbyApp::setMenuBarInserted(bool inserted)
{
    if (inserted == AppSettings::shared().showMenuBarWidget()) return;
    AppSettings::shared().setShowMenuBarWidget(inserted);
}

void TarnbyApp::updateTray()
{
    const bool wanted = menuBarInserted();
    if (wanted && !extra_) {
        extra_ = std::make_unique<MenuBarExtra>(ProcessMonitorService::shared(), [this] { openMainWindow(); }, nullptr,
                                                [this] { return trayAvailable_(); });
    } else if (!wanted && extra_) {
        extra_.reset();
    }
}
