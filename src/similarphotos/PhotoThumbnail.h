// A square, rounded thumbnail of one image file for the Similar Photos screen: decoded upright at
// twice its side on a low-priority pool (never on the main thread), filling the square (cropped,
// not letterboxed); the "photo" symbol on a faint square until then, or when the file cannot be
// decoded. Keeps no cache: each new thumbnail decodes its file. Owned by its tile.
#pragma once

#include "platform/WalkedItem.h"

#include <QImage>
#include <QWidget>
#include <optional>
#include <string>

class QThreadPool;

class PhotoThumbnail : public QWidget {
    Q_OBJECT
public:
    // With `identity` (a photo a walk listed) the file is decoded only while it is still that file.
    PhotoThumbnail(std::string path, double side, QWidget* parent = nullptr, std::optional<FileIdentity> identity = {});

    // A new path starts a new decode; the image on show stays until that decode ends.
    void setPath(std::string path, std::optional<FileIdentity> identity = {});
    const std::string& path() const { return path_; }
    double side() const { return side_; }
    // The largest pixel size asked of the decoder: twice the side.
    int maxPixel() const;
    const QImage& image() const { return image_; }
    // True while a decode for the current path is under way.
    bool isLoading() const { return loading_; }
    // The whole thumbnail's opacity (the screen dims selected photos).
    void setOpacity(double opacity);

    // The pool thumbnails decode on: a few threads running below the window's priority.
    static QThreadPool& decodePool();

    QSize sizeHint() const override;

signals:
    void loaded();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void load();

    std::string path_;
    std::optional<FileIdentity> identity_;
    double side_;
    QImage image_;
    double opacity_ = 1.0;
    bool loading_ = false;
    bool started_ = false;  // a decode was started for path_
};
