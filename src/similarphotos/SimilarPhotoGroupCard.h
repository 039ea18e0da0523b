// One group of look-alike photos on the Similar Photos screen: "<n> similar photos", the
// recoverable badge and "Keep Best" over a sideways strip of its photos' tiles, best first. It
// reports clicks (toggle a photo, keep the best of this group); the screen owns the selection and
// pushes it back. Owned by the results list, which makes cards only near the visible part.
#pragma once

#include "similarphotos/SimilarPhoto.h"

#include <QWidget>
#include <set>
#include <vector>

class AnimatedValue;
class QGraphicsOpacityEffect;
class QScrollArea;
class SimilarPhotoTile;

class SimilarPhotoGroupCard : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCountFormat = QStringLiteral("%1 similar photos");
    static inline const QString kRecoverableFormat = QStringLiteral("%1 recoverable");
    static inline const QString kKeepBestLabel = QStringLiteral("Keep Best");
    static inline const QString kKeepBestTooltip = QStringLiteral("Select every copy except the best (highest resolution) for removal");

    SimilarPhotoGroupCard(const SimilarPhotoGroup& group, const std::set<std::string>& selection, QWidget* parent = nullptr);

    const QUuid& groupId() const { return groupId_; }
    void setSelection(const std::set<std::string>& selection);
    const std::vector<SimilarPhotoTile*>& tiles() const { return tiles_; }
    QString countText() const { return countText_; }
    QString recoverableText() const { return recoverableText_; }
    QRectF keepBestRect() const;
    // Every card has this height; the list places cards without building them.
    static int cardHeight();

    // Moves the card to `rect`: with a spring when `animated`; a card placed for the first time
    // while animated rises from below and fades in.
    void place(const QRect& rect, bool animated);
    // Sinks and fades out, then deletes itself (at once when animations are off).
    void leave();
    bool isLeaving() const { return leaving_; }

signals:
    void toggleRequested(const std::string& path);
    void keepBestRequested(const QUuid& groupId);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;

private:
    QRectF badgeRect() const;
    static double titleRowHeight();

    QUuid groupId_;
    QString countText_, recoverableText_;
    QScrollArea* strip_;
    std::vector<SimilarPhotoTile*> tiles_;
    void applyFade();

    bool keepBestPressed_ = false;
    bool placed_ = false;
    bool leaving_ = false;
    int left_ = 0;
    AnimatedValue* top_;
    AnimatedValue* presence_;  // 0 gone … 1 shown
    QGraphicsOpacityEffect* fade_ = nullptr;
};
