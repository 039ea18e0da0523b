// The tray panel: free disk space, memory use and the five busiest processes (with a quit button
// for ordinary applications), a button that brings the main window forward and one that refreshes.
// Everything shown comes from the system monitor; while the panel is shown it keeps the figures
// fresh every 5 s, and it repaints only when a shown value changed. Opened by the tray icon as a
// popup; owned by the tray's MenuBarExtra. Main thread.
#pragma once

#include "menubar/AppQuitter.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class MonitorRefreshLoop;
class ProcessMonitorService;

class MenuBarWidgetView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr double kRefreshInterval = 5.0;
    static inline const QString kDiskTitle = QStringLiteral("Disk");
    static inline const QString kMemoryTitle = QStringLiteral("Memory");
    static inline const QString kFreeSuffix = QStringLiteral(" free");
    static inline const QString kUsedSuffix = QStringLiteral("% used");
    // Stands for the percentage while memory use cannot be read.
    static inline const QString kUnknownPercent = QStringLiteral("—");
    static inline const QString kLowDiskNote = QStringLiteral("Disk space is running low — time for a cleanup");
    static inline const QString kProcessesHeading = QStringLiteral("TOP PROCESSES (CPU)");
    static inline const QString kLoading = QStringLiteral("Loading…");
    static inline const QString kQuitPrefix = QStringLiteral("Quit ");
    static inline const QString kOpenTitle = QStringLiteral("Open Mirel's Reradaz");
    static inline const QString kRefreshTitle = QStringLiteral("Refresh");

    // `openMainWindow` brings the main window forward (the panel closes first).
    MenuBarWidgetView(ProcessMonitorService& monitor, std::function<void()> openMainWindow,
                      AppQuitter quitter = AppQuitter(), QWidget* parent = nullptr);
    ~MenuBarWidgetView() override;

    // Shows the panel as a popup beside `anchor` (the tray icon, or the pointer), kept inside the
    // screen; it stays there as it grows or shrinks.
    void popUp(const QRect& anchor);
    // Below the anchor, centred on it, when it fits; else above; always inside `available`.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& available);

    // Red above 85 %, orange above 70 %, else green.
    static QColor memoryColor(double percent);
    // Used over total, clamped to 0…1; 0 while the total is unknown.
    static double diskFraction(uint64_t freeBytes, uint64_t totalBytes);
    // The filled width of a gauge bar: never below 2.
    static double gaugeFillWidth(double width, double fraction);
    // "%.0f%%": rounded, as the process list's figure is shown.
    static QString cpuText(double percent);
    // Orange above 50 %.
    static QColor cpuColor(double percent);
    // The whole percent (truncated) followed by "% used"; "— used" without a figure.
    static QString memoryText(std::optional<double> percent);

    const MonitorRefreshLoop& loop() const { return *loop_; }
    // What the panel shows now; rects in the panel's coordinates.
    struct Row {
        int32_t pid = 0;
        QString name;
        QString cpu;
        QColor cpuColor;
        bool operator==(const Row&) const = default;
    };
    const std::vector<Row>& rows() const { return shown_.rows; }
    bool showsLoading() const { return shown_.rows.empty(); }
    bool showsLowDiskNote() const { return shown_.diskLow; }
    QString freeText() const { return shown_.freeText; }
    QString memoryFigureText() const { return shown_.memoryText; }
    QColor freeColor() const;
    double diskBarFillWidth() const;
    bool hasQuitButton(size_t row) const;
    QRect quitButtonRect(size_t row) const;
    QRect openButtonRect() const;
    QRect refreshButtonRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;

private:
    // The values on screen; a refresh repaints only when these change.
    struct Shown {
        QString freeText;
        bool diskLow = false;
        double diskFraction = 0;
        QString memoryText;
        double memoryFraction = 0;
        QColor memoryColor;
        std::vector<Row> rows;
        bool operator==(const Shown&) const = default;
    };
    struct Layout;
    enum class Target { none, open, refresh, quit };

    Shown current() const;
    void showFigures();
    Layout layout() const;
    void findQuittable();
    void place();
    std::pair<Target, size_t> targetAt(const QPoint& pos) const;

    ProcessMonitorService& monitor_;
    std::function<void()> openMainWindow_;
    AppQuitter quitter_;
    MonitorRefreshLoop* loop_;
    Shown shown_;
    // Rows known to be quittable or not, by pid and name, while the panel is shown; and those
    // being looked up.
    std::map<std::pair<int32_t, QString>, bool> quittable_;
    std::set<std::pair<int32_t, QString>> lookingUp_;
    uint64_t lookupRound_ = 0;
    QRect anchor_;
    std::pair<Target, size_t> pressed_{Target::none, 0};
};
