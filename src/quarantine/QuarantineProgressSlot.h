// The place of the store's progress bar in the quarantine list column: present while a whole-store
// batch runs, tinted in the danger colour for "Deleting" and blue otherwise; it slides down from
// the top edge while fading in, and leaves the same way. Owned by QuarantineView.
#pragma once

#include "kit/AnimatedValue.h"
#include "quarantine/QuarantineService.h"

#include <QWidget>
#include <optional>

class OperationProgressBar;
class QGraphicsOpacityEffect;

class QuarantineProgressSlot : public QWidget {
    Q_OBJECT
public:
    explicit QuarantineProgressSlot(QWidget* parent = nullptr);

    static constexpr int kPadH = 16, kPadTop = 8;

    void setProgress(const std::optional<QuarantineService::OperationProgress>& progress);
    static QColor tintFor(const QString& label);

    // The bar; it stays while the slot slides away after the batch ended.
    OperationProgressBar* bar() const { return bar_; }
    // Whether a batch is shown (false as soon as it ended, while the bar slides away).
    bool isPresent() const { return present_; }
    const QColor& tint() const { return tint_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void follow();
    int fullHeight() const;

    OperationProgressBar* bar_;
    QGraphicsOpacityEffect* fade_ = nullptr;
    AnimatedValue* presence_;
    bool present_ = false;
    QColor tint_;
};
