// The outcome toast of a screen: an overlay over the screen's content that shows each new outcome
// sentence as a capsule near the bottom edge and hides it 3.5 s after the latest one. The first
// message (the one present when the screen appears) shows nothing; an unchanged or absent message
// changes nothing. A long or multi-line message wraps and the toast grows to hold it. Waits on
// Clock::shared(), so tests move time by hand. Child of the content.
#pragma once

#include "foundation/Clock.h"
#include "kit/AnimatedValue.h"

#include <QColor>
#include <QWidget>
#include <optional>

class ResultToastModifier : public QWidget {
    Q_OBJECT
public:
    // Lays itself over `content` and follows its size; `message` is the caller's value now.
    ResultToastModifier(QWidget* content, std::optional<QString> message, const QString& icon, const QColor& tint);

    // The caller passes its service's outcome text on every change (or redraw).
    void setMessage(const std::optional<QString>& message);
    // As above, for a screen that marks failures apart: the symbol and its tint change only with a
    // new message, so a later refresh never gives a shown sentence another look.
    void setMessage(const std::optional<QString>& message, const QString& icon, const QColor& tint);
    const QString& icon() const { return icon_; }
    const QColor& tint() const { return tint_; }
    // The sentence on screen; absent means no toast.
    const std::optional<QString>& visibleMessage() const { return visibleMessage_; }
    static constexpr double kHideDelay = 3.5;
    static constexpr double kBottomPadding = 20;
    // The least room kept between the toast and the content's sides.
    static constexpr double kSideMargin = 20;
    // The toast's capsule in this overlay's coordinates when fully shown.
    QRectF toastRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QString> message_;
    std::optional<QString> visibleMessage_;
    QString drawnText_;  // stays while the removal transition runs
    QString icon_;
    QColor tint_;
    ScheduledToken hideTask_;
    AnimatedValue* presence_;  // 0 hidden … 1 shown
};
