// One trace of the privacy screen as a card: its symbol tile, title (with the running badge when its
// application runs), explanation, warning, size and check box. The whole row inside the card's
// margin is one tap target that asks to toggle the trace; the card takes the trace's tint when
// selected. Owned by the screen's list.
#pragma once

#include "kit/ModuleCard.h"
#include "privacy/PrivacyService.h"

class IconTile;
class QLabel;
class SymbolLine;
class TextBlock;

class PrivacyTraceRow : public ModuleCard {
    Q_OBJECT
public:
    static inline const QString kRunningSuffix = QStringLiteral(" RUNNING");
    static QString runningBadgeText(const QString& app);
    static QString runningTooltip(const QString& app);
    static QColor color(PrivacyService::PrivacyItem::Color color);

    explicit PrivacyTraceRow(const PrivacyService::PrivacyItem& item, QWidget* parent = nullptr);

    void setItem(const PrivacyService::PrivacyItem& item);
    const QUuid& itemId() const { return id_; }
    bool isChecked() const { return checked_; }
    // The tap target: everything inside the card's margin.
    QWidget* tapTarget() const { return row_; }
    QLabel* titleLabel() const { return title_; }
    // Null while the application does not run.
    QWidget* runningBadge() const;
    QLabel* sizeLabel() const { return size_; }
    // Null without a warning.
    SymbolLine* warningLine() const;
    // Shows the moment `seconds` into a change of selection, card and check box alike (pictures).
    void seekSelection(double seconds);

signals:
    void toggleRequested(const QUuid& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Badge;
    class CheckBox;

    QUuid id_;
    bool checked_ = false;
    QWidget* row_;
    IconTile* tile_;
    QLabel* title_;
    Badge* badge_;
    TextBlock* subtitle_;
    SymbolLine* warning_;
    QLabel* size_;
    CheckBox* check_;
};
