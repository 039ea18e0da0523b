// The bar under the Smart Clean results: the selected size (rolling as it changes), the size of
// all junk found, and the Remove button, grey and disabled while nothing is selected or a cleanup
// runs. Owned by CleanerView, which sets its state.
#pragma once

#include <QWidget>
#include <functional>

class CleanerPaintedButton;
class NumericTextRoll;

class CleanerBottomBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSelectedLabel = QStringLiteral("Selected");
    static inline const QString kTotalLabel = QStringLiteral("Total Junk");
    static inline const QString kRemoveLabel = QStringLiteral("Remove");

    explicit CleanerBottomBar(std::function<void()> onRemove, QWidget* parent = nullptr);

    // `live`: the Remove button is offered (something is selected and no cleanup runs).
    void setState(const QString& selected, const QString& total, bool live);
    QString selectedText() const;
    const QString& totalText() const { return total_; }
    bool isLive() const { return live_; }
    CleanerPaintedButton* removeButton() const { return remove_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    NumericTextRoll* selected_;
    QString total_;
    bool live_ = false;
    bool shown_ = false;
    CleanerPaintedButton* remove_;
};
