// What the quarantine screen shows when the store holds no records: a green shield badge, a
// title and two lines naming the real purge period; or, while the folder holds items no record
// names, a title saying the list is incomplete and the line that says so. Fades and grows in from
// 96 % as it appears. Owned by QuarantineView, which sets the texts and the presence.
#pragma once

#include <QWidget>

class QuarantineEmptyState : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Quarantine is Empty");
    static inline const QString kFirstLine = QStringLiteral("Files cleaned from Smart Clean will appear here.");
    // "%1" is the period text ("7 days", "1 day").
    static inline const QString kSecondLineFormat = QStringLiteral("You have %1 to restore before permanent deletion.");
    static inline const QString kIncompleteTitle = QStringLiteral("Quarantine List Incomplete");

    explicit QuarantineEmptyState(const QString& periodText, QWidget* parent = nullptr);

    void setPeriodText(const QString& periodText);
    // The line about items no record names, shown in place of the two lines; empty: none.
    void setUnrecordedLine(const QString& line);
    QString title() const;
    // Both lines, joined by a line feed (or the line about unrecorded items).
    QString message() const;
    // 0 gone … 1 fully shown.
    void setPresence(double presence);
    double presence() const { return presence_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString periodText_;
    QString unrecordedLine_;
    double presence_ = 1.0;
};
