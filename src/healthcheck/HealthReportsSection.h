// The "Reports" card of the health check screen: how many checks are stored, a bar trend of the
// newest twelve scores (oldest at the left) and one row per stored report, newest first, with its
// score, verdict, date, change against the report before it and weakest area; the row under the
// pointer offers a button that deletes its report at once. Draws what HealthScoreService
// publishes; keeps only which row is hovered. Owned by HealthCheckView.
#pragma once

#include "healthcheck/HealthHeroCard.h"
#include "healthcheck/HealthScoreService.h"

#include <QUuid>
#include <optional>
#include <vector>

class HealthReportRow;
class HealthTrend;
class PaintedButton;
class QLabel;
class QVBoxLayout;

class HealthReportsSection : public HealthHeroCard {
    Q_OBJECT
public:
    using Report = HealthScoreService::HealthReport;
    static inline const QString kTitle = QStringLiteral("Reports");
    static inline const QString kDeleteHelp = QStringLiteral("Delete this report");
    static inline const QString kWeakestPrefix = QStringLiteral("Weakest area: ");
    static constexpr size_t kTrendLength = 12;

    explicit HealthReportsSection(HealthScoreService& service, QWidget* parent = nullptr);

    std::optional<QUuid> hoveredReport() const { return hovered_; }
    QString countText() const;
    // The trend's bars from left to right (empty when there is no trend).
    std::vector<int64_t> trendScores() const;
    std::vector<HealthReportRow*> rows() const { return rows_; }

    // This report's score minus that of the report after it in `reports`; none for the last.
    static std::optional<int64_t> change(const std::vector<Report>& reports, size_t index);
    // The snapshot with the smallest points ÷ max(maxPoints, 1), the earlier on a tie; null
    // without snapshots.
    static const Report::ComponentSnapshot* weakestArea(const Report& report);
    // The trend bar of a score: score × 44 / 100, at least 6.
    static double barHeight(int64_t score);
    // A report's date, in the user's locale.
    static QString dateText(Date date);

private:
    void sync();
    void setHovered(const QUuid& id, bool entered);

    HealthScoreService& service_;
    std::optional<QUuid> hovered_;
    std::vector<QUuid> shownIds_;
    bool synced_ = false;
    QLabel* count_;
    HealthTrend* trend_;
    QVBoxLayout* rowsLayout_;
    std::vector<HealthReportRow*> rows_;
};

// One report of the history. Owned by HealthReportsSection.
class HealthReportRow : public QWidget {
    Q_OBJECT
public:
    HealthReportRow(const HealthScoreService::HealthReport& report, std::optional<int64_t> change, QWidget* parent);

    const QUuid& reportId() const { return id_; }
    void setHovered(bool hovered);
    bool isHovered() const { return hovered_; }
    PaintedButton* deleteButton() const { return delete_; }
    // What the row shows, for tests and pictures.
    QString changeText() const;
    QColor changeColor() const;
    QString weakestName() const { return weakestName_; }
    QString weakestHelp() const;
    // The weakest-area capsule, whose tooltip is the help above as plain text.
    QRectF weakestRect() const;

    QSize sizeHint() const override;

signals:
    void hoverChanged(bool entered);
    void deleteClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* event) override;

private:
    QUuid id_;
    int64_t score_;
    Date date_;
    std::optional<int64_t> change_;
    QString weakestName_;
    QString weakestDetail_;
    bool hovered_ = false;
    PaintedButton* delete_;
};
