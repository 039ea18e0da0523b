// Pages of the tray panel, on a monitor with stand-in figures and stand-in applications: no page
// reads the machine's processes or talks to its window manager.
#include "ScreenshotPages.h"

#include "menubar/AppQuitter.h"
#include "menubar/MenuBarExtra.h"
#include "menubar/MenuBarIconLabel.h"
#include "menubar/MenuBarWidgetView.h"
#include "platform/AppWindows.h"
#include "platform/RunningApps.h"
#include "startup/ProcessMonitorService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <unistd.h>

namespace {

// This is a decimal gigabyte. For example, 500 * GB is 500,000,000,000.
constexpr uint64_t GB = 1000ull * 1000 * 1000;

// Every pid is a regular application with one window.
class StandInApps : public RunningApps {
public:
    // entries() lists no processes, while entry() answers every pid with the same fixed record.
    std::vector<Entry> entries() const override { return {}; }
    std::optional<Entry> entry(pid_t pid) const override { return Entry{pid, QStringLiteral("org.example"), {}, true}; }
};
class StandInWindows : public AppWindows {
public:
    // Every pid gets exactly one window, and every close request reports false.
    std::optional<std::vector<Window>> windowsOf(pid_t pid) override { return std::vector<Window>{Window(pid)}; }
    bool requestClose(Window) override { return false; }
};

// The panel as the tray shows it, over a monitor answering with `listing` (nothing: it never
// answers, so the panel is still loading); `quittable` names the processes that are applications.
class PanelPage : public QWidget {
public:
    // int() truncates the available figure. For example, 72.4 % gives MemAvailable of 27600 kB out
    // of 100000, and 0 % gives 100000.
    PanelPage(ProcessMonitorService::SpaceFigures space, double memoryPercent, std::string listing,
              std::vector<std::pair<int, std::string>> quittable)
    {
        // With an empty listing the scheduler drops every task, so the monitor never gets results
        // and the panel stays in its loading state.
        const bool answers = !listing.empty();
        const std::string meminfo =
            "MemTotal: 100000 kB\nMemAvailable: " + std::to_string(int(100000 * (1 - memoryPercent / 100))) + " kB\n";
        monitor_ = new ProcessMonitorService(
            ProcessMonitorService::Sources{[space] { return std::optional(space); },
                                           [meminfo] { return std::optional(meminfo); }, [listing] { return listing; },
                                           [answers](std::function<void()> task) {
                                               if (answers) task();
                                           }});
        monitor_->setParent(this);
        // Writes a stat file in the form "pid (comm) S …" under the temporary folder for each
        // quittable pid, and AppQuitter is pointed at that folder. Pids that are not listed get no
        // stat file.
        for (const auto& [pid, comm] : quittable) {
            QDir().mkpath(proc_.path() + QStringLiteral("/%1").arg(pid));
            QFile stat(proc_.path() + QStringLiteral("/%1/stat").arg(pid));
            if (stat.open(QIODevice::WriteOnly))
                stat.write(QByteArray::fromStdString(std::to_string(pid) + " (" + comm +
                                                     ") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 100 0 0\n"));
        }
        panel_ = new MenuBarWidgetView(*monitor_, {},
                                       AppQuitter(AppQuitter::Config{proc_.path().toStdString(), ::getuid(), ::getpid()},
                                                  &apps_, &windows_));
        // Clearing the window flags makes the panel a plain child widget, so it is laid out inside
        // this page.
        panel_->setWindowFlags(Qt::Widget);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(panel_, 0, Qt::AlignTop | Qt::AlignHCenter);
        waitForQuitButton_ = !quittable.empty();
    }

protected:
    // Events are processed in 20 ms slices until any row shows a quit button. The wait gives up
    // after 3000 ms, and the panel is then fixed at its size hint.
    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        // The quit buttons are looked up off the main thread; the picture waits for them.
        QElapsedTimer timer;
        timer.start();
        while (waitForQuitButton_ && timer.elapsed() < 3000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            for (size_t i = 0; i < panel_->rows().size(); ++i)
                if (panel_->hasQuitButton(i)) waitForQuitButton_ = false;
        }
        panel_->setFixedSize(panel_->sizeHint());
    }

private:
    QTemporaryDir proc_;
    StandInApps apps_;
    StandInWindows windows_;
    ProcessMonitorService* monitor_;
    MenuBarWidgetView* panel_;
    bool waitForQuitButton_ = false;
};

// The tray icon as panels of two shades show it, at the sizes trays ask for, both symbols.
class TrayPanels : public QWidget {
public:
    explicit TrayPanels(std::vector<QColor> panels) : panels_(std::move(panels)) {}

protected:
    // The height is split into one band per colour. For example, 96 / 2 gives 48 per band. In each
    // band both symbols are drawn at 16, 22, 24 and 32, with gaps of 14 and an extra 16 between
    // symbols. Each symbol group takes 94 + 56 + 16 = 166, so the last box ends at 316 of the 420
    // width.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int sides[] = {16, 22, 24, 32};
        const double band = double(height()) / panels_.size();
        for (size_t row = 0; row < panels_.size(); ++row) {
            const QRectF strip(0, row * band, width(), band);
            p.fillRect(strip, panels_[row]);
            double x = 14;
            for (const QString& symbol : {MenuBarIconLabel::kSymbol, MenuBarIconLabel::kLowDiskSymbol}) {
                for (const int side : sides) {
                    const QRectF box(x, strip.center().y() - side / 2.0, side, side);
                    MenuBarExtra::iconFor(symbol).paint(&p, box.toRect());
                    x += side + 14;
                }
                x += 16;
            }
        }
    }

private:
    std::vector<QColor> panels_;
};

}  // namespace

SCREENSHOT_PAGE("menubar-tray-light", "The tray icon on light panels, each size and symbol", QSize(420, 96), [] {
    return new TrayPanels({QColor(255, 255, 255), QColor(0xde, 0xdd, 0xda)});
});

SCREENSHOT_PAGE("menubar-tray-dark", "The tray icon on dark panels, each size and symbol", QSize(420, 96), [] {
    return new TrayPanels({QColor(0, 0, 0), QColor(0x30, 0x30, 0x36)});
});

// The empty listing means the monitor never answers.
SCREENSHOT_PAGE("menubar-panel-loading", "The tray panel before its first figures", QSize(300, 222), [] {
    return new PanelPage({0, 0}, 0, std::string(), {});
});

// Only pids 4121 and 2290 get stat files, so only those rows can show quit buttons. The last line
// of the listing has a very long name.
SCREENSHOT_PAGE("menubar-panel-low", "The tray panel low on disk, with processes and a quit button", QSize(300, 310), [] {
    return new PanelPage({500 * GB, 32 * GB}, 72.4,
                         "  PID  %CPU %MEM COMM\n"
                         " 4121 149.6  6.1 firefox-bin\n"
                         " 1312  62.0  2.3 Xorg\n"
                         " 2290  50.0  1.0 code\n"
                         "  877   8.4  0.4 pipewire\n"
                         " 5310   0.6  0.1 a process with a very long name that does not fit\n",
                         {{4121, "firefox-bin"}, {2290, "code"}});
});
