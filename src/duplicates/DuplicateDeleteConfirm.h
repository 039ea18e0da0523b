// The confirmation before ticked copies go into the quarantine: over the dimmed screen, a card with
// the trash symbol, "Delete N Duplicates?", how long the quarantine keeps them, "Cancel" and
// "Delete". Reports the choice only; the screen empties its selection, closes the card and starts
// the removal. Created and removed by DuplicateView.
#pragma once

#include "kit/ConfirmCardOverlay.h"

class DuplicateDeleteConfirm : public ConfirmCardOverlay {
    Q_OBJECT
public:
    static inline const QString kSymbol = QStringLiteral("trash.fill");
    static inline const QString kTitleFormat = QStringLiteral("Delete %1 Duplicates?");
    static inline const QString kMessageFormat =
        QStringLiteral("Selected files will be moved to Quarantine — you can restore them within %1 days.");
    static inline const QString kCancelLabel = QStringLiteral("Cancel");
    static inline const QString kDeleteLabel = QStringLiteral("Delete");
    static constexpr double kMaxCardWidth = 380;

    DuplicateDeleteConfirm(qsizetype selectedCount, std::function<void()> onDelete, std::function<void()> onCancel,
                           QWidget* parent = nullptr);

    QString title() const { return kTitleFormat.arg(count_); }
    // With the purge period the store applies, read each time the card is drawn.
    QString message() const;

protected:
    void paintEvent(QPaintEvent*) override;
    Layout layout() const override;

private:
    double cardWidth() const;
    double messageHeight() const;
    QSizeF buttonSize(const QString& label) const;

    qsizetype count_;
};
