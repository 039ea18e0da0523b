// The bar under the privacy screen's list: what is selected and the "Remove Traces" button, which
// turns into a spinner with "Cleaning…" while a removal runs. Reports presses; the screen keeps it
// current.
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class AnimatedValue;

class PrivacyBottomBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNothingSelected = QStringLiteral("Select what to remove");
    static inline const QString kSelectedSuffix = QStringLiteral(" selected");
    static inline const QString kRemoveLabel = QStringLiteral("Remove Traces");
    static inline const QString kCleaningLabel = QStringLiteral("Cleaning…");

    // The remove button: white on pink when something is selected, else on gray.
    class RemoveButton : public QAbstractButton {
    public:
        explicit RemoveButton(QWidget* parent = nullptr);
        void setState(bool hasSelection, bool cleaning);
        bool isCleaning() const { return cleaning_; }
        QColor fill() const;
        QString shownText() const { return cleaning_ ? kCleaningLabel : kRemoveLabel; }
        QSize sizeHint() const override;

    protected:
        void paintEvent(QPaintEvent*) override;
        void showEvent(QShowEvent*) override;

    private:
        void syncSpinner();
        bool hasSelection_ = false;
        bool cleaning_ = false;
        AnimatedValue* spin_;
    };

    static QString statusText(int selected);

    explicit PrivacyBottomBar(std::function<void()> onRemove, QWidget* parent = nullptr);
    void setState(int selected, bool cleaning);
    const QString& status() const { return status_; }
    RemoveButton* removeButton() const { return remove_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString status_;
    RemoveButton* remove_;
};
