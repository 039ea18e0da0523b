// The dashboard's quick actions card: a prominent Smart Clean card saying how long ago the last
// cleanup was, and eight pills that each open a module. Every tap only selects a module, through
// the `selectMode` the dashboard hands in. Owned by the dashboard.
#pragma once

#include "foundation/AppMode.h"
#include "foundation/CleanupHistory.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class HoverPillButtonStyle;

// One pill (`uniformActionPill`): the module's symbol over a title, on a faint rounded tile that
// shares its row's width; hover and press feedback from HoverPillButtonStyle.
class DashboardActionPill : public QAbstractButton {
    Q_OBJECT
public:
    DashboardActionPill(const QString& title, AppMode mode, QWidget* parent = nullptr);
    AppMode mode() const { return mode_; }
    HoverPillButtonStyle& hoverStyle() const { return *style_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    void paintLabel(QPainter& p) const;
    AppMode mode_;
    HoverPillButtonStyle* style_;
};

// The Smart Clean card: a gradient card with its shadow, dimmed while pressed.
class DashboardSmartCleanCard : public QAbstractButton {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Smart Clean");
    static inline const QString kNoCleanup = QStringLiteral("Find and remove junk files");

    explicit DashboardSmartCleanCard(CleanupHistory history, QWidget* parent = nullptr);
    // "Find and remove junk files" without a cleanup; "Last cleanup <d>d ago" below a week, else
    // "Last cleanup <d> days ago". A newest record dated in the future counts as 0 days.
    static QString subtitle(std::optional<int64_t> daysSinceLastCleanup);
    // Read from the history now.
    QString subtitle() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CleanupHistory history_;
};

class DashboardQuickActionsSection : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Quick Actions");
    struct Action {
        QString title;
        AppMode mode;
    };
    // The pills, row by row, left to right.
    static const std::vector<Action>& actions();

    DashboardQuickActionsSection(CleanupHistory history, std::function<void(AppMode)> selectMode,
                                 QWidget* parent = nullptr);

    DashboardSmartCleanCard* smartCleanCard() const { return smartClean_; }
    const std::vector<DashboardActionPill*>& pills() const { return pills_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DashboardSmartCleanCard* smartClean_;
    std::vector<DashboardActionPill*> pills_;
};
