// The sunburst of the Space Scanner: the focused folder's children as ring segments around a
// centre label, sized by bytes. Pointing at a segment makes its node the view model's hovered and
// selected node; a click drills into a folder or selects a file; the centre button goes up.
// Reads the view model's tree on every report tick, focus and hover change, and keeps only what
// it paints: the laid-out segments and a cached picture of them, redrawn when the segments, the
// size or the reveal change (a hovered segment is laid over the picture when nothing drawn after
// it overlaps it). Each ring is painted whole and fades in with its reveal, which restarts whenever
// the focused node's id changes. A ring of many segments is painted on a worker thread, so report
// ticks and drill-downs never hold the main thread for it.
#pragma once

#include "scanner/SunburstLayout.h"
#include "scanner/SunburstRenderer.h"

#include <QImage>
#include <QWidget>
#include <optional>
#include <vector>

class AnimatedValue;
class HoverFades;
class ScanViewModel;

class SunburstChart : public QWidget {
    Q_OBJECT
public:
    // The screen's chart: one ring, 60 inside, 120 wide, 0.8 degree after every segment.
    static constexpr SunburstLayout::Parameters kScreenParameters{0, 60, 120, 0.8};

    explicit SunburstChart(ScanViewModel& viewModel, SunburstLayout::Parameters parameters = kScreenParameters,
                           QWidget* parent = nullptr);
    ~SunburstChart() override;

    const std::vector<SunburstSegmentData>& segments() const { return segments_; }
    const SunburstLayout& layout() const { return layout_; }
    double revealProgress() const;
    std::vector<double> ringReveal() const;
    double ringProgress(int depth) const { return SunburstLayout::ringProgress(ringReveal(), depth); }
    void startRevealAnimation();
    // Moves a running reveal to `seconds` after its start (pictures and the benchmark show a moment).
    void seekReveal(double seconds);

    // The centre button's rectangle; empty when there is none.
    QRectF centerButtonRect() const;
    // Where segment `index` can be pointed at (the middle of its shown sweep, mid-ring).
    QPointF pointOnSegment(size_t index) const;

    // What the last repaint cost (for the benchmark).
    struct PaintFigures {
        double milliseconds = 0;
        bool redrewPicture = false;  // a new picture of the rings came in with this repaint
        double pictureMilliseconds = 0;  // what painting that picture took, wherever it was painted
        size_t painted = 0;
        size_t rimOnly = 0;
    };
    // Rings of more segments are painted on a worker thread while the animations run.
    static constexpr size_t kSegmentsPaintedAtOnce = 400;
    const PaintFigures& lastPaint() const { return lastPaint_; }
    // Whether the picture on screen shows the focused folder's current layout.
    bool pictureIsCurrent() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void relayout();
    void followFocus();
    void pointAt(const QPointF& position);
    std::optional<size_t> segmentAt(const QPointF& position) const;
    bool overlapsLaterSegment(size_t index) const;
    void paintCenterLabel(QPainter& painter);

    ScanViewModel& viewModel_;
    SunburstLayout layout_;
    std::vector<SunburstSegmentData> segments_;
    uint64_t layoutGeneration_ = 0;
    std::optional<uint64_t> focusedId_;
    bool shownOnce_ = false;

    AnimatedValue* revealProgress_;
    std::vector<AnimatedValue*> ringReveal_;
    HoverFades* hover_;

    // The centre label's texts, read with the layout.
    bool hasFocus_ = false;
    bool showsUpButton_ = false;
    QString sizeText_;
    QString nameText_;

    struct PictureKey {
        uint64_t layoutGeneration = 0;
        QSize size;
        double ratio = 0;
        std::vector<std::pair<uint64_t, double>> hover;  // hovered segments painted into the picture
        std::vector<uint64_t> left;                       // hovered segments laid over it instead
        bool operator==(const PictureKey&) const = default;
    };
    // What a picture is painted from: values only, so a worker can paint it.
    struct PictureJob {
        PictureKey key;
        std::optional<uint64_t> focus;
        std::vector<std::vector<SunburstRenderer::Shape>> rings;
        QSize pixels;
        double ratio = 1;
        QPointF center;
    };
    struct Pictures {
        PictureKey key;
        std::optional<uint64_t> focus;
        std::vector<QImage> images;  // one per ring
        double milliseconds = 0;
        size_t painted = 0;
        size_t rimOnly = 0;
    };
    std::vector<SunburstRenderer::Shape> shapesFor(const std::vector<size_t>& indices, bool withHover) const;
    // Any thread; `images` are buffers to reuse.
    static Pictures paintPictures(const PictureJob& job, std::vector<QImage> images);
    void install(Pictures pictures);
    void startNextJob();

    Pictures pictures_;
    uint64_t picturesInstalled_ = 0;
    uint64_t picturesPainted_ = 0;
    QImage overlay_;
    std::optional<PictureKey> requestedKey_;
    std::optional<PictureJob> pendingJob_;
    bool painting_ = false;  // a job is on the painting thread
    bool pressedOnButton_ = false;
    PaintFigures lastPaint_;
};
