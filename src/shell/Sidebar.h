// The left column of the main window: the brand header, the navigation over the sixteen modules in
// their five sections with activity and selection dots, then the volumes block and, after a
// completed scan, the scan buttons. It keeps no state of its own beyond hover; MainView owns it.
#pragma once

#include "foundation/AppMode.h"

#include <QColor>
#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

class SidebarModeButton;
class QVBoxLayout;
class QScrollArea;

class Sidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 220;
    static QColor modeAccentColor(AppMode mode);
    // Section titles are shown upper-case ("PRIVACY & CARE").
    static QString sectionHeaderText(const QString& title) { return title.toUpper(); }

    // `isScannerWorking` tells whether a normal (not administrator) scan runs.
    Sidebar(std::function<bool()> isScannerWorking, QWidget* parent = nullptr);

    void setAppMode(AppMode mode);
    AppMode appMode() const { return appMode_; }
    std::optional<AppMode> hoveredMode() const { return hoveredMode_; }
    bool modeHasBackgroundActivity(AppMode mode) const;
    SidebarModeButton* modeButton(AppMode mode) const { return buttons_.value(mode.value()); }

    // Where the volumes block and the scan buttons go.
    QVBoxLayout* scrollContentLayout() const { return scrollLayout_; }
    QVBoxLayout* bottomLayout() const { return bottomLayout_; }

    // Re-reads the activity registry and the scan state.
    void refreshActivity();

signals:
    void modeClicked(AppMode mode);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<bool()> isScannerWorking_;
    AppMode appMode_ = AppMode::dashboard;
    std::optional<AppMode> hoveredMode_;
    QHash<int, SidebarModeButton*> buttons_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* scrollLayout_ = nullptr;
    QVBoxLayout* bottomLayout_ = nullptr;
};

// "Mirel's Reradaz" with the application icon.
class SidebarBrandHeader : public QWidget {
    Q_OBJECT
public:
    explicit SidebarBrandHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {Sidebar::kWidth, 30 + 34 + 16}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// A small upper-case heading above a group of rows ("OVERVIEW", "VOLUMES").
class SidebarSectionHeader : public QWidget {
    Q_OBJECT
public:
    SidebarSectionHeader(const QString& title, int leftPadding, int topPadding, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    int left_;
    int top_;
};
