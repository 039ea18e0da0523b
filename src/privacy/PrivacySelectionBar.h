// The bar over the privacy screen's traces: "<selected> of <all> selected" (its digits roll), then
// "Select All" and "None". It only reports presses; the screen keeps it current.
#pragma once

#include <QWidget>
#include <functional>

class NumericTextRoll;
class PrivacyPillButton;

class PrivacySelectionBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSelectAll = QStringLiteral("Select All");
    static inline const QString kNone = QStringLiteral("None");
    static QString countText(int selected, int total);

    PrivacySelectionBar(std::function<void()> onSelectAll, std::function<void()> onNone, QWidget* parent = nullptr);

    void setCounts(int selected, int total, bool animated);
    QString text() const;
    PrivacyPillButton* selectAllButton() const { return selectAll_; }
    PrivacyPillButton* noneButton() const { return none_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    NumericTextRoll* count_;
    PrivacyPillButton* selectAll_;
    PrivacyPillButton* none_;
};
