/*
 * Makes a frameless window look and behave like a decorated one. configure styles the window once
 * and installs an application-wide event filter: presses within kResizeMargin of an edge become
 * window-manager resizes, and the pointer shows matching resize cursors there. WindowTitleStrip is
 * a child laid by hand over the window's top kTitleStripHeight pixels, outside any layout. It
 * follows the window's width, starts window-manager moves from its empty area, and holds the menu
 * bar and three self-drawn buttons.
 */
#include "shell/WindowConfigurator.h"

#include "foundation/ColorPalette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWindow>

QColor WindowConfigurator::windowBackground() { return QColor::fromRgbF(0.055f, 0.055f, 0.09f, 1.0f); }

WindowConfigurator::WindowConfigurator(QObject* parent) : QObject(parent) {}

void WindowConfigurator::configure(QWidget* window)
{
    // A null window, or any call after the first, does nothing. window_ is a QPointer, so a
    // destroyed window leaves it null, and the filter then ignores every event.
    if (!window || didConfigure_) return;
    didConfigure_ = true;
    window_ = window;
    // Without decorations the window manager offers no move or resize handles, which is why the
    // strip and the edge filter exist.
    window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, windowBackground());
    window->setPalette(palette);
    // Auto-fill paints the palette's Window color before each paint, so the see-through strip and
    // any child without a background of its own show this color.
    window->setAutoFillBackground(true);
    window->setAttribute(Qt::WA_OpaquePaintEvent, false);
    window->setAttribute(Qt::WA_TranslucentBackground, false);
    // Resizing happens at the window's edges; child widgets get the mouse first, so watch the
    // whole application and map to this window.
    qApp->installEventFilter(this);
}

// Each edge is tested on its own, so corners yield two flags. For an 800 by 600 window with margin
// 6, x 3 gives Left, x 795 gives Right (795 >= 794), and the point (3, 598) gives Left and Bottom.
Qt::Edges WindowConfigurator::edgesAt(const QSize& size, const QPoint& pos, int margin)
{
    Qt::Edges edges;
    if (pos.x() < margin) edges |= Qt::LeftEdge;
    if (pos.x() >= size.width() - margin) edges |= Qt::RightEdge;
    if (pos.y() < margin) edges |= Qt::TopEdge;
    if (pos.y() >= size.height() - margin) edges |= Qt::BottomEdge;
    return edges;
}

bool WindowConfigurator::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::MouseMove && type != QEvent::MouseButtonPress) || !window_) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_ || window_->isMaximized() || window_->isFullScreen()) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The position comes from the global point, so it is the same whichever child the event was
    // delivered to.
    const QPoint pos = window_->mapFromGlobal(mouse->globalPosition().toPoint());
    const Qt::Edges edges = edgesAt(window_->size(), pos);
    // Only a move with no button held sets the cursor; during a drag the shape stays as it was. Qt
    // stacks override cursors, so cursorOverridden_ limits this filter to one pushed entry, which
    // it replaces as the edge changes and pops when the pointer leaves the margin.
    if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)) shape = Qt::SizeFDiagCursor;
        else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge)) shape = Qt::SizeBDiagCursor;
        else if (edges & (Qt::LeftEdge | Qt::RightEdge)) shape = Qt::SizeHorCursor;
        else if (edges & (Qt::TopEdge | Qt::BottomEdge)) shape = Qt::SizeVerCursor;
        if (edges && !cursorOverridden_) {
            QApplication::setOverrideCursor(shape);
            cursorOverridden_ = true;
        } else if (edges && cursorOverridden_) {
            QApplication::changeOverrideCursor(shape);
        } else if (!edges && cursorOverridden_) {
            QApplication::restoreOverrideCursor();
            cursorOverridden_ = false;
        }
        return false;
    }
    // Returning true consumes the press, so the child under the pointer never sees a left press
    // that starts a resize. Without a native window handle the press passes on.
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges && window_->windowHandle()) {
        window_->windowHandle()->startSystemResize(edges);
        return true;
    }
    return false;
}

namespace {
// A round window button drawing its own glyph, so it matches the dark look on every desktop.
class WindowButton : public QToolButton {
public:
    enum Kind { Minimize, Maximize, Close };
    // The fixed 20 by 20 size fits the glyph centre (10, 10) and the 18-pixel hover disc inset by
    // 1. No focus keeps a click from taking keyboard focus, and WA_Hover repaints the button as
    // the pointer enters and leaves.
    WindowButton(Kind kind, QWidget* parent) : QToolButton(parent), kind_(kind)
    {
        setFixedSize(20, 20);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool hover = underMouse();
        if (hover) {
            p.setPen(Qt::NoPen);
            p.setBrush(kind_ == Close ? ColorPalette::danger() : QColor(255, 255, 255, 26));
            p.drawEllipse(QRectF(1, 1, 18, 18));
        }
        // Hovered Close gets a danger-colored disc with a white glyph; the other buttons get a
        // faint white disc (alpha 26 of 255) and keep the secondary text color.
        QPen pen(hover && kind_ == Close ? QColor(Qt::white) : ColorPalette::secondaryText(), 1.2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QPointF c(10, 10);
        switch (kind_) {
        case Minimize: p.drawLine(c + QPointF(-4, 0), c + QPointF(4, 0)); break;
        case Maximize: p.drawRect(QRectF(c.x() - 3.5, c.y() - 3.5, 7, 7)); break;
        case Close:
            p.drawLine(c + QPointF(-3.5, -3.5), c + QPointF(3.5, 3.5));
            p.drawLine(c + QPointF(-3.5, 3.5), c + QPointF(3.5, -3.5));
            break;
        }
    }

private:
    Kind kind_;
};
}  // namespace

WindowTitleStrip::WindowTitleStrip(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("WindowTitleStrip"));
    // See-through without a flag: a child that fills no background has the content painted
    // beneath it on every frame.
    setFixedHeight(WindowConfigurator::kTitleStripHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 8, 0);
    layout->setSpacing(2);

    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false);
    menuBar_->setObjectName(QStringLiteral("WindowMenuBar"));
    layout->addWidget(menuBar_, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    auto* minimize = new WindowButton(WindowButton::Minimize, this);
    auto* maximize = new WindowButton(WindowButton::Maximize, this);
    auto* close = new WindowButton(WindowButton::Close, this);
    minimize->setToolTip(QStringLiteral("Minimize"));
    maximize->setToolTip(QStringLiteral("Maximize"));
    close->setToolTip(QStringLiteral("Close"));
    connect(minimize, &QToolButton::clicked, window, &QWidget::showMinimized);
    connect(maximize, &QToolButton::clicked, this, &WindowTitleStrip::toggleMaximized);
    connect(close, &QToolButton::clicked, window, &QWidget::close);
    for (QWidget* b : {static_cast<QWidget*>(minimize), static_cast<QWidget*>(maximize), static_cast<QWidget*>(close)})
        layout->addWidget(b, 0, Qt::AlignVCenter);

    // The strip spans the window's width and follows its size.
    window->installEventFilter(this);
    setGeometry(0, 0, window->width(), height());
    raise();
}

bool WindowTitleStrip::eventFilter(QObject* watched, QEvent* event)
{
    // Resize keeps the strip as wide as the window. ChildAdded raises it again, so content added
    // to the window after the strip cannot cover it.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
        setGeometry(0, 0, parentWidget()->width(), height());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void WindowTitleStrip::mousePressEvent(QMouseEvent* event)
{
    // Presses on the menu bar and the buttons go to those children. A left press on the strip's
    // empty area hands the drag to the window manager; before the native window exists, the press
    // goes to the base class.
    if (event->button() == Qt::LeftButton && window()->windowHandle()) {
        window()->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void WindowTitleStrip::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) toggleMaximized();
}

void WindowTitleStrip::toggleMaximized()
{
    QWidget* w = window();
    if (w->isMaximized()) w->showNormal();
    else w->showMaximized();
}
