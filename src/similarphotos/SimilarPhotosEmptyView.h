// What the Similar Photos screen shows when a search found no groups: a check, "No similar photos
// found" and where it looked, centred in the content area. Owned by the screen.
#pragma once

#include <QWidget>

class SimilarPhotosEmptyView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSymbol = QStringLiteral("checkmark.circle");
    static inline const QString kTitle = QStringLiteral("No similar photos found");
    static inline const QString kDetail =
        QStringLiteral("Scanned Pictures, Downloads, Desktop and Documents.\nYour Photos library is never touched.");

    explicit SimilarPhotosEmptyView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
