// One photo of a group card on the Similar Photos screen: its thumbnail with the selection outline
// and the corner mark (the "BEST" badge, or the round check of a copy), its resolution and its
// size below. A click anywhere on a copy's tile asks to toggle it once; the best photo ignores
// clicks. Keeps no state of its own beyond what the screen sets. Owned by its card.
#pragma once

#include "similarphotos/SimilarPhoto.h"

#include <QWidget>

class PhotoThumbnail;

class SimilarPhotoTile : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSide = 96;
    static inline const QString kBestBadge = QStringLiteral("BEST");
    static inline const QString kSelectedSymbol = QStringLiteral("checkmark.circle.fill");
    static inline const QString kUnselectedSymbol = QStringLiteral("circle");

    SimilarPhotoTile(const SimilarPhoto& photo, bool isBest, bool isSelected, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    bool isBest() const { return best_; }
    const SimilarPhoto& photo() const { return photo_; }
    PhotoThumbnail* thumbnail() const { return thumbnail_; }
    // The outline's colour: red when selected, green at 70 % for the best photo, else none.
    QColor outlineColor() const;
    // The corner mark's rectangle in this tile.
    QRectF cornerMarkRect() const;
    static int tileHeight();

    QSize sizeHint() const override;

signals:
    void toggleRequested(const std::string& path);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    class Mark;
    SimilarPhoto photo_;
    bool best_;
    bool selected_;
    bool pressed_ = false;
    PhotoThumbnail* thumbnail_;
    QWidget* mark_;
};
