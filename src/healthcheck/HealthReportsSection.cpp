/*
 * Builds the Reports card: a header with a count badge, a bar trend of the newest scores, and one
 * row per stored report. All of it is rebuilt from HealthScoreService each time the service emits
 * changed. sync compares the report ids with those last shown. On a difference it refills the
 * trend, fades out rows whose report is gone, replaces every row, and animates only rows added
 * since the previous sync. The section keeps the hovered report id and pushes it to each row,
 * which shows its delete button only when hovered. A delete click asks the service to remove the
 * report, and the service's changed signal brings the section back into sync.
 */
#include "healthcheck/HealthReportsSection.h"

#include "foundation/ColorPalette.h"
#include "foundation/DateFormats.h"
#include "healthcheck/HealthTint.h"
#include "kit/AppFonts.h"
#include "kit/PaintedButton.h"
#include "kit/PlainLabel.h"
#include "kit/Shapes.h"
#include "kit/SlideFade.h"
#include "kit/SymbolView.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {
using Report = HealthScoreService::HealthReport;


// Positive changes get an explicit plus: 7 gives "+7", -4 gives "-4".
QString signedText(int64_t change) { return change > 0 ? QStringLiteral("+%1").arg(change) : QString::number(change); }

// Colours by the same verdict bands as the hero score, through HealthTint.
QColor verdictColorOf(int64_t score) { return healthTintColor(HealthScoreService::verdict(static_cast<int>(score)).color); }

QFont badgeFont() { return AppFonts::font(14, QFont::Black); }
QFont verdictFont() { return AppFonts::font(11.5, QFont::DemiBold); }
QFont dateFont() { return AppFonts::font(9.5); }
QFont changeFont() { return AppFonts::font(10, QFont::Bold); }
QFont areaFont() { return AppFonts::font(9, QFont::Medium); }
QFont barFont() { return AppFonts::font(7.5, QFont::Bold); }

// Trend metrics in pixels: bar width, space between bars, tallest bar, gap between a bar and its
// label, and padding at both ends.
constexpr double kBarWidth = 14, kBarSpacing = 5, kBarMax = 44, kBarGap = 3, kTrendPad = 4;
}  // namespace

// The bar trend of the newest scores, oldest at the left; each bar tells its score and date.
class HealthTrend : public QWidget {
public:
    explicit HealthTrend(QWidget* parent) : QWidget(parent) {}

    void setReports(std::vector<Report> reports)
    {
        reports_ = std::move(reports);
        updateGeometry();
        update();
    }
    const std::vector<Report>& reports() const { return reports_; }

    QSize sizeHint() const override
    {
        // Example: 12 reports give 2 × 4 + 12 × 19 = 236 px wide. The height is the tallest bar
        // plus the gap and one line of bar text.
        const double width = 2 * kTrendPad + reports_.size() * (kBarWidth + kBarSpacing);
        return {static_cast<int>(width), static_cast<int>(kBarMax + kBarGap + QFontMetricsF(barFont()).height())};
    }

protected:
    QRectF barRect(size_t index) const
    {
        // Bars stand on a baseline above the label line. Bar i starts at 4 + i × 19. Example:
        // score 50 gives a 22 px bar.
        const double h = HealthReportsSection::barHeight(reports_[index].score);
        const double bottom = height() - kBarGap - QFontMetricsF(barFont()).height();
        return {kTrendPad + index * (kBarWidth + kBarSpacing), bottom - h, kBarWidth, h};
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(barFont());
        for (size_t i = 0; i < reports_.size(); ++i) {
            const QColor color = verdictColorOf(reports_[i].score);
            const QRectF bar = barRect(i);
            p.fillPath(Shapes::capsule(bar), SystemColors::opacity(color, 0.75));
            p.setPen(SystemColors::opacity(color, 0.8));
            // The score label sits in a 30 px box centred under the bar, wider than the 14 px bar
            // itself.
            p.drawText(QRectF(bar.center().x() - 15, bar.bottom() + kBarGap, 30, QFontMetricsF(barFont()).height()),
                       Qt::AlignCenter, QString::number(reports_[i].score));
        }
    }

    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip) {
            const QPoint pos = static_cast<QHelpEvent*>(e)->pos();
            for (size_t i = 0; i < reports_.size(); ++i) {
                const QRectF bar = barRect(i);
                // Only x is tested, and the hit zone spans the bar plus the spacing to its right,
                // so pointing between two bars picks the left one.
                if (pos.x() >= bar.left() && pos.x() < bar.right() + kBarSpacing) {
                    QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(),
                                       QStringLiteral("%1/100 — %2")
                                           .arg(reports_[i].score)
                                           .arg(HealthReportsSection::dateText(reports_[i].date)),
                                       this);
                    return true;
                }
            }
            // Outside every bar the tooltip is hidden. Returning true keeps the base class from
            // handling this tooltip event.
            QToolTip::hideText();
            e->ignore();
            return true;
        }
        return QWidget::event(e);
    }

private:
    std::vector<Report> reports_;
};

HealthReportsSection::HealthReportsSection(HealthScoreService& service, QWidget* parent)
    : HealthHeroCard(SystemColors::cyan(), parent), service_(service)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SymbolView(QStringLiteral("chart.bar.doc.horizontal.fill"), 12,
                                     SystemColors::opacity(SystemColors::cyan(), 0.8), this),
                      0, Qt::AlignVCenter);
    header->addWidget(plainLabel(kTitle, AppFonts::font(14, QFont::DemiBold), ColorPalette::primaryText(), this), 0,
                      Qt::AlignVCenter);
    header->addStretch(1);
    count_ = new QLabel(this);
    count_->setFont(AppFonts::font(10, QFont::Bold));
    count_->setAlignment(Qt::AlignCenter);
    count_->setContentsMargins(7, 2, 7, 2);
    // The corner radius is half the font height plus 2, which rounds the badge into a capsule
    // around the count.
    count_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(255,255,255,15); border-radius: %2px; }")
                              .arg(ColorPalette::subtleText().name())
                              .arg(QFontMetrics(count_->font()).height() / 2 + 2));
    header->addWidget(count_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    trend_ = new HealthTrend(this);
    column->addWidget(trend_, 0, Qt::AlignLeft);

    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(4);
    column->addLayout(rowsLayout_);

    connect(&service_, &HealthScoreService::changed, this, &HealthReportsSection::sync);
    // The first sync fills the card with no animation, because synced_ is still false when it
    // runs.
    sync();
}

QString HealthReportsSection::countText() const { return count_->text(); }

std::vector<int64_t> HealthReportsSection::trendScores() const
{
    std::vector<int64_t> scores;
    // A hidden trend (fewer than two reports) counts as empty, even though it still holds its last
    // reports.
    if (!trend_->isHidden())
        for (const Report& r : trend_->reports()) scores.push_back(r.score);
    return scores;
}

std::optional<int64_t> HealthReportsSection::change(const std::vector<Report>& reports, size_t index)
{
    // Reports are newest first, so index + 1 is the older one. Example: scores [72, 65, 70] give
    // +7 for index 0, -5 for index 1, and none for index 2.
    if (index + 1 >= reports.size()) return std::nullopt;
    return reports[index].score - reports[index + 1].score;
}

const Report::ComponentSnapshot* HealthReportsSection::weakestArea(const Report& report)
{
    const Report::ComponentSnapshot* weakest = nullptr;
    double lowest = 0;
    for (const auto& snapshot : report.components) {
        // A maximum below 1 divides by 1. The strict < keeps the earlier snapshot on a tie.
        const double ratio = static_cast<double>(snapshot.points) / static_cast<double>(std::max<int64_t>(snapshot.maxPoints, 1));
        if (!weakest || ratio < lowest) {
            weakest = &snapshot;
            lowest = ratio;
        }
    }
    return weakest;
}

// Example: 100 gives 44, 50 gives 22, and 10 gives 4.4, raised to 6 so even a low score shows a
// bar.
double HealthReportsSection::barHeight(int64_t score) { return std::max(static_cast<double>(score) * kBarMax / 100.0, 6.0); }

QString HealthReportsSection::dateText(Date date) { return DateFormats::mediumDateShortTime(date, QLocale::system()); }

void HealthReportsSection::sync()
{
    const std::vector<Report>& reports = service_.reports();
    // The count updates on every changed signal, even when the rows stay as they are.
    count_->setText(QString::number(reports.size()));

    std::vector<QUuid> ids;
    for (const Report& r : reports) ids.push_back(r.id);
    // Animation is off only for the first sync, the one the constructor makes.
    const bool animate = synced_;
    synced_ = true;
    // Same ids in the same order: the trend and rows are left untouched, for example while a scan
    // only reports its progress.
    if (ids == shownIds_) return;
    const std::vector<QUuid> oldIds = std::exchange(shownIds_, ids);

    // Takes the newest kTrendLength reports and reverses them so the oldest is at the left.
    // Example: with 15 reports the bars show reports[11] down to reports[0].
    trend_->setVisible(reports.size() >= 2);
    const size_t shown = std::min(reports.size(), kTrendLength);
    trend_->setReports(std::vector<Report>(std::make_reverse_iterator(reports.begin() + shown), reports.rend()));

    // A removed row fades out where it was (pictures first: hiding a row lays out the others anew)
    // and a row a check adds rises in from below; the rows the section is made with come without
    // motion. A row may be inside its own delete button's click: it goes once the click has returned.
    for (HealthReportRow* row : rows_)
        if (std::find(ids.begin(), ids.end(), row->reportId()) == ids.end()) LeavingPicture::leave(row, Motion::easeOut(0.25), 0);
    // Every row, kept or not, leaves the layout now and is replaced. Hiding it at once keeps it
    // from showing while it waits for deleteLater.
    for (HealthReportRow* row : rows_) {
        rowsLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    // A hovered report that no longer exists is forgotten, so no new row starts with its delete
    // button shown.
    if (hovered_ && std::find(ids.begin(), ids.end(), *hovered_) == ids.end()) hovered_.reset();
    for (size_t i = 0; i < reports.size(); ++i) {
        auto* row = new HealthReportRow(reports[i], change(reports, i), this);
        // A new row takes on the current hover, so the row under the pointer keeps its delete
        // button across a rebuild.
        row->setHovered(hovered_ == reports[i].id);
        const QUuid id = reports[i].id;
        connect(row, &HealthReportRow::hoverChanged, this, [this, id](bool entered) { setHovered(id, entered); });
        // The lambda holds its own copy of the report. deleteReport matches on the id alone.
        connect(row, &HealthReportRow::deleteClicked, this, [this, report = reports[i]] { service_.deleteReport(report); });
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
        // Only ids absent before this sync rise in, by the row's 44 px hint height.
        if (animate && std::find(oldIds.begin(), oldIds.end(), id) == oldIds.end())
            SlideFadeEffect::enter(row, Motion::spring(0.4, 0.85), row->sizeHint().height());
    }
}

void HealthReportsSection::setHovered(const QUuid& id, bool entered)
{
    // A leave clears the hover only if it belongs to the hovered row. If the next row's enter
    // arrives before the old row's leave, the new hover survives.
    if (entered) hovered_ = id;
    else if (hovered_ == id) hovered_.reset();
    for (HealthReportRow* row : rows_) row->setHovered(hovered_ == row->reportId());
}

// --- One row ------------------------------------------------------------------------------------

HealthReportRow::HealthReportRow(const Report& report, std::optional<int64_t> change, QWidget* parent)
    : QWidget(parent), id_(report.id), score_(report.score), date_(report.date), change_(change)
{
    // A report without components leaves weakestName_ null, and then no capsule or tooltip
    // appears.
    if (const auto* weakest = HealthReportsSection::weakestArea(report)) {
        weakestName_ = weakest->name;
        weakestDetail_ = weakest->detail;
    }
    // A 22×22 red-tinted circle with a trash symbol. A click emits deleteClicked, and the section
    // handles the deletion. It stays hidden until the row is hovered.
    delete_ = new PaintedButton(
        QSize(22, 22),
        [](QPainter& p, const QRectF& rect, PaintedButton::State) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(SystemColors::opacity(SystemColors::red(), 0.08));
            p.drawEllipse(rect);
            Symbols::paint(p, rect.center(), QStringLiteral("trash"), 10, SystemColors::opacity(SystemColors::red(), 0.7));
        },
        [this] { emit deleteClicked(); }, this);
    delete_->setToolTip(HealthReportsSection::kDeleteHelp);
    delete_->hide();
    setAttribute(Qt::WA_Hover);
}

// Empty when there is no older report or when the score did not change, so paintEvent draws
// nothing for it.
QString HealthReportRow::changeText() const { return change_ && *change_ != 0 ? signedText(*change_) : QString(); }

QColor HealthReportRow::changeColor() const
{
    // Green for a rise, orange otherwise. A zero change is never drawn.
    return SystemColors::opacity(change_ && *change_ >= 1 ? SystemColors::green() : SystemColors::orange(), 0.8);
}

QString HealthReportRow::weakestHelp() const
{
    // Empty when the report has no weakest area.
    return weakestName_.isNull() ? QString() : HealthReportsSection::kWeakestPrefix + weakestDetail_;
}

void HealthReportRow::setHovered(bool hovered)
{
    if (hovered == hovered_) return;
    hovered_ = hovered;
    delete_->setVisible(hovered);
    update();
}

QSize HealthReportRow::sizeHint() const { return {300, 44}; }

// The row does not mark itself hovered; the section decides and calls setHovered back.
void HealthReportRow::enterEvent(QEnterEvent*) { emit hoverChanged(true); }
void HealthReportRow::leaveEvent(QEvent*) { emit hoverChanged(false); }

void HealthReportRow::resizeEvent(QResizeEvent*)
{
    // Pinned 12 px from the right edge and centred vertically, the same slot weakestRect and
    // paintEvent leave free when hovered.
    delete_->move(width() - 12 - 22, (height() - 22) / 2);
}

// The weakest-area capsule, right of the change and left of the delete button when it shows.
QRectF HealthReportRow::weakestRect() const
{
    if (weakestName_.isNull()) return {};
    const double textWidth = QFontMetricsF(areaFont()).horizontalAdvance(weakestName_);
    // Width is 7 padding + symbol + 4 gap + name + 7 padding. The right edge sits 12 px from the
    // row's edge, or a further 34 px in while the delete button shows.
    const double w = 7 + Symbols::size(8).width() + 4 + textWidth + 7;
    const double h = std::max(QFontMetricsF(areaFont()).height(), Symbols::size(8).height()) + 6;
    const double right = width() - 12 - (hovered_ ? 22 + 12 : 0);
    return {right - w, (height() - h) / 2, w, h};
}

bool HealthReportRow::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        // The detail comes from the reports file: never taken for rich text.
        if (weakestRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(weakestHelp()), this);
        else QToolTip::hideText();
        // Both branches claim the event, so the row never falls back to a widget-wide tooltip.
        return true;
    }
    return QWidget::event(e);
}

void HealthReportRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A faint white fill, brighter while hovered.
    p.fillPath(Shapes::continuousRoundedRect(rect(), 9), SystemColors::opacity(Qt::white, hovered_ ? 0.03 : 0.012));

    const QColor verdict = verdictColorOf(score_);
    // The score badge is 38×30 at x 12, centred vertically, and tinted by the score's verdict.
    const QRectF badge(12, (height() - 30) / 2.0, 38, 30);
    p.fillPath(Shapes::continuousRoundedRect(badge, 7), SystemColors::opacity(verdict, 0.1));
    p.setFont(badgeFont());
    p.setPen(verdict);
    p.drawText(badge, Qt::AlignCenter, QString::number(score_));

    const QFontMetricsF vm(verdictFont()), dm(dateFont());
    // The verdict and date lines are stacked with a 1 px gap, and the pair is centred vertically.
    const double textTop = (height() - vm.height() - 1 - dm.height()) / 2;
    const double textLeft = badge.right() + 12;
    p.setFont(verdictFont());
    p.setPen(ColorPalette::primaryText());
    p.drawText(QPointF(textLeft, textTop + vm.ascent()), HealthScoreService::verdict(static_cast<int>(score_)).label);
    p.setFont(dateFont());
    p.setPen(SystemColors::opacity(ColorPalette::subtleText(), 0.6));
    p.drawText(QPointF(textLeft, textTop + vm.height() + 1 + dm.ascent()), HealthReportsSection::dateText(date_));

    // The change is laid out right to left: past the delete button when it shows, then past the
    // capsule, then right-aligned in a 60 px box ending at `right`.
    double right = width() - 12 - (hovered_ ? 22 + 12 : 0);
    const QRectF area = weakestRect();
    if (!area.isNull()) {
        const HealthScoreService::Style look = HealthScoreService::style(weakestName_);
        const QColor color = healthTintColor(look.color);
        p.fillPath(Shapes::capsule(area), SystemColors::opacity(color, 0.08));
        const QSizeF symbol = Symbols::size(8);
        Symbols::paint(p, QPointF(area.left() + 7 + symbol.width() / 2, area.center().y()), look.icon, 8,
                       SystemColors::opacity(color, 0.8));
        p.setFont(areaFont());
        p.setPen(SystemColors::opacity(color, 0.8));
        p.drawText(QRectF(area.left() + 7 + symbol.width() + 4, area.top(), area.width(), area.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, weakestName_);
        right = area.left() - 12;
    }
    const QString changed = changeText();
    if (!changed.isEmpty()) {
        p.setFont(changeFont());
        p.setPen(changeColor());
        p.drawText(QRectF(right - 60, 0, 60, height()), Qt::AlignRight | Qt::AlignVCenter, changed);
    }
}
