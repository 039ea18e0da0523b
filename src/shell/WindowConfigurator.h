// Gives the main window its dark look with Linux means: no system title bar (a frameless window),
// the window's own near-black background under the whole title area, and a thin strip of our own
// at the top that moves, maximises and resizes the window through the window manager.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QMenuBar;

class WindowConfigurator : public QObject {
    Q_OBJECT
public:
    static constexpr int kTitleStripHeight = 28;
    static constexpr int kResizeMargin = 6;
    static QColor windowBackground();

    explicit WindowConfigurator(QObject* parent = nullptr);

    // Styles the window once; later calls, for this or another window, change nothing.
    void configure(QWidget* window);
    bool didConfigure() const { return didConfigure_; }

    // Which window edges a point (in window coordinates) would resize from; none inside.
    static Qt::Edges edgesAt(const QSize& windowSize, const QPoint& pos, int margin = kResizeMargin);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool didConfigure_ = false;
    QPointer<QWidget> window_;
    bool cursorOverridden_ = false;
};

// The strip across the top of the window: the menus at the left, the window buttons at the right,
// empty space that drags the window and maximises it on double-click.
class WindowTitleStrip : public QWidget {
    Q_OBJECT
public:
    explicit WindowTitleStrip(QWidget* window);
    QMenuBar* menuBar() const { return menuBar_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggleMaximized();
    QMenuBar* menuBar_;
};
