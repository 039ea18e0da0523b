// The selection bar under the quarantine list, shown while records are ticked: "N selected" and
// the "Restore" and "Delete" buttons, which report the click to the screen. Owned by QuarantineView.
#pragma once

#include <QWidget>
#include <functional>

class QuarantineActionButton;

class QuarantineBottomBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSelectedSuffix = QStringLiteral(" selected");
    static inline const QString kRestoreTitle = QStringLiteral("Restore");
    static inline const QString kDeleteTitle = QStringLiteral("Delete");

    QuarantineBottomBar(std::function<void()> onRestore, std::function<void()> onDelete, QWidget* parent = nullptr);

    void setSelectedCount(qsizetype count);
    // "3 selected".
    static QString countText(qsizetype count);
    const QString& text() const { return text_; }

    QuarantineActionButton* restoreButton() const { return restore_; }
    QuarantineActionButton* deleteButton() const { return delete_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QuarantineActionButton* restore_;
    QuarantineActionButton* delete_;
};
