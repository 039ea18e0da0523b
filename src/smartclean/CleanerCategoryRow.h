// One line of the Smart Clean category list: the category's check mark, symbol, name with a
// scanning indicator or its total size, and the risk badge whose tooltip explains the risk. A click
// on the row chooses the category (onTap); a click on the check mark only calls onToggle. The
// screen builds one per category of the engine and tells it whether it is the chosen one. Main thread.
#pragma once

#include "smartclean/CleanerCategory.h"

#include <QColor>
#include <QWidget>
#include <functional>

class AnimatedValue;

class CleanerCategoryRow : public QWidget {
    Q_OBJECT
public:
    static inline const QString kScanningText = QStringLiteral("Scanning...");
    static constexpr uint64_t kLargeSize = 1073741824;  // above this the size is drawn as a warning
    static constexpr double kPadH = 12, kPadV = 10, kSpacing = 12, kCheck = 22, kCircle = 34;

    CleanerCategoryRow(CleanerCategoryPtr category, bool isSelected, std::function<void()> onTap,
                       std::function<void()> onToggle, QWidget* parent = nullptr);

    const CleanerCategoryPtr& category() const { return category_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHovered() const { return hovered_; }
    void setHovered(bool hovered);

    // What the row draws now, for tests and pictures.
    QColor fillColor() const;
    QColor outlineColor() const;
    QColor sizeColor() const;
    QString sizeText() const { return sizeText_; }
    bool showsBadge() const { return !category_->isScanning(); }
    bool showsCheckmark() const { return category_->isSelected(); }
    // The badge's tooltip where the pointer is; empty off the badge or while scanning.
    QString toolTipAt(const QPointF& pos) const;

    QRectF checkmarkRect() const;
    QRectF badgeRect() const;
    // Shows a chosen moment of the scanning indicator's turn (pictures).
    void freezeSpinner(double phase);

    QSize sizeHint() const override;

protected:
    bool event(QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    enum class Target { none, row, checkmark };
    Target targetAt(const QPointF& pos) const;
    void categoryChanged();
    void syncSpinner();

    CleanerCategoryPtr category_;
    bool selected_;
    std::function<void()> onTap_;
    std::function<void()> onToggle_;
    uint64_t total_ = 0;
    QString sizeText_;
    bool hovered_ = false;
    bool spinnerFrozen_ = false;
    Target pressed_ = Target::none;
    AnimatedValue* spin_;
};
