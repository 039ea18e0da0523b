/*
 * Draws and drives the Uninstaller screen. It picks one of three contents from the service alone:
 * scanning while a scan runs, empty when the service lists no application, otherwise the list.
 * Every service change, search edit or selection goes through refresh, which sets the list panel's
 * visibility, creates the detail panel on first need, opens or dismisses the confirmation, updates
 * the banner and repaints. The empty and scanning contents are painted here as vertically centred
 * stacks, and the scan button is hit-tested with the same geometry that paints it. The detail
 * panel and the confirmation get the shared state and a callback to refresh, so their edits redraw
 * this screen.
 */
#include "uninstaller/AppUninstallerView.h"

#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Spinner.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "uninstaller/AppDetailPanel.h"
#include "uninstaller/AppListPanel.h"
#include "uninstaller/AppUninstallerService.h"
#include "uninstaller/UninstallConfirmation.h"
#include "uninstaller/UninstallerResultBanner.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace D = Painting;

namespace {
// Spacing of the painted stacks; emptyStackHeight, scanButtonRect and paintEmpty all add up these
// same values, so changing one keeps the button's hit area on its drawing only if all three still
// agree.
constexpr double kStackSpacing = 20, kEmptyCircle = 120, kEmptySymbol = 48, kMessageLineSpacing = 4;
constexpr double kButtonPadH = 24, kButtonPadV = 12, kButtonSpacing = 8, kButtonRadius = 10, kLocationGap = 8;
constexpr double kScanInner = 100, kScanOuter = 120, kSpinnerSide = 32;
constexpr double kNoSelectionSpacing = 16;
constexpr double kProgressFadeSeconds = 0.35;

QFont scanningTitleFont() { return AppFonts::font(15, QFont::DemiBold); }
QFont progressFont() { return AppFonts::font(12); }
QFont emptyTitleFont() { return AppFonts::font(20, QFont::DemiBold); }
QFont messageFont() { return AppFonts::font(13); }
QFont buttonFont() { return AppFonts::font(14, QFont::DemiBold); }
QFont locationLabelFont() { return AppFonts::font(10, QFont::Medium); }
QFont locationFont() { return AppFonts::font(10); }
QFont noSelectionFont() { return AppFonts::font(14); }

QStringList messageLines() { return AppUninstallerView::kEmptyMessage.split(QLatin1Char('\n')); }

// Lines plus the gaps between them: the empty message has one line break, so two lines give 2 ×
// line height + 4.
double messageHeight()
{
    const int n = static_cast<int>(messageLines().size());
    return n * D::lineHeight(messageFont()) + (n - 1) * kMessageLineSpacing;
}

// Symbol, gap and label side by side, with padding on both sides; the height takes the taller of
// the symbol and the label's line.
QSizeF scanButtonSize()
{
    const double content = Symbols::size(14).width() + kButtonSpacing + D::textWidth(buttonFont(), AppUninstallerView::kScanButton);
    return {kButtonPadH + content + kButtonPadH,
            kButtonPadV + std::max(Symbols::size(14).height(), D::lineHeight(buttonFont())) + kButtonPadV};
}

// The 4 is the gap between the label and the locations line, the same step paintEmpty takes after
// the label.
double locationHeight() { return kLocationGap + D::lineHeight(locationLabelFont()) + 4 + D::lineHeight(locationFont()); }

// Full height of the empty content, used to centre it vertically; it must equal the sum of the
// steps paintEmpty takes.
double emptyStackHeight()
{
    return kEmptyCircle + kStackSpacing + D::lineHeight(emptyTitleFont()) + kStackSpacing + messageHeight() + kStackSpacing +
           scanButtonSize().height() + kStackSpacing + locationHeight();
}
}  // namespace

// Delegates to the other constructor with a service over the default sources.
AppUninstallerView::AppUninstallerView(QWidget* parent) : AppUninstallerView(AppUninstallerService::create(), parent) {}

AppUninstallerView::AppUninstallerView(std::shared_ptr<AppUninstallerService> service, QWidget* parent)
    : QWidget(parent), m_service(std::move(service)), m_listPanel(new AppListPanel(*this, this)),
      m_banner(new UninstallerResultBanner(this)), m_spin(new AnimatedValue(0, this)),
      m_progressFade(new AnimatedValue(1, this))
{
    connect(m_service.get(), &AppUninstallerService::changed, this, &AppUninstallerView::serviceChanged);
    // Spinner ticks only repaint while scanning; outside it the value sits at 0 and nothing moves.
    connect(m_spin, &AnimatedValue::changed, this, [this] {
        if (content() == Content::scanning) update();
    });
    connect(m_progressFade, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    // Seeded with the current text so a service already scanning shows its progress without a fade
    // from nothing; refresh then sets the first visibility of every part.
    m_shownProgress = m_service->scanProgress();
    refresh();
}

AppUninstallerView::~AppUninstallerView() = default;

// The QPointer turns null once the confirmation is destroyed, so this returns null rather than a
// dangling pointer.
UninstallConfirmation* AppUninstallerView::confirmation() const { return m_confirmation.data(); }

QColor AppUninstallerView::background() { return QColor::fromRgbF(0.06f, 0.06f, 0.1f); }

// Scanning wins over an empty or full list, so the list never shows during a scan.
AppUninstallerView::Content AppUninstallerView::content() const
{
    if (m_service->isScanning()) return Content::scanning;
    return m_service->apps().empty() ? Content::empty : Content::list;
}

bool AppUninstallerView::matchesSearch(const InstalledApp& app, const QString& searchText)
{
    return searchText.isEmpty() || app.name.contains(searchText, Qt::CaseInsensitive) ||
           app.bundleId.contains(searchText, Qt::CaseInsensitive);
}

std::vector<const InstalledApp*> AppUninstallerView::filteredApps() const
{
    std::vector<const InstalledApp*> out;
    // Pointers into the service's vector; they stay valid only until the service changes its list,
    // so they must not be kept across a changed signal.
    for (const InstalledApp& app : m_service->apps())
        if (matchesSearch(app, m_state.searchText)) out.push_back(&app);
    return out;
}

uint64_t AppUninstallerView::totalAppsSize() const
{
    uint64_t total = 0;
    for (const InstalledApp& app : m_service->apps()) total += app.totalSize();
    return total;
}

bool AppUninstallerView::isSelected(const InstalledApp& app) const
{
    // Compared by id, not by value, so the copy kept in the state still matches its entry in the
    // list.
    return m_state.selectedApp && m_state.selectedApp->id == app.id;
}

// Returns at once; the scanning content and its progress arrive through the changed signal.
void AppUninstallerView::startScan() { m_service->scanInstalledApps(); }

void AppUninstallerView::setSearchText(const QString& text)
{
    // An unchanged text skips the refresh.
    if (text == m_state.searchText) return;
    m_state.searchText = text;
    refresh();
}

void AppUninstallerView::selectApp(const InstalledApp& app)
{
    // The list learns the move before the state changes; a null QUuid stands for no previous
    // selection.
    m_listPanel->list()->selectionMoved(m_state.selectedApp ? m_state.selectedApp->id : QUuid(), app.id);
    m_state.selectedApp = app;
    m_state.selectedFiles.clear();
    if (app.canTrashBundle())
        for (const RelatedFile& file : app.relatedPaths) m_state.selectedFiles.insert(file.path);
    refresh();
}

void AppUninstallerView::serviceChanged()
{
    // A new progress text keeps the old one for a crossfade: from "Scanning X (1/3)" to "Scanning
    // Y (2/3)", the old line fades out at 1 − fade while the new one fades in from 0 to 1.
    const QString progress = m_service->scanProgress();
    if (progress != m_shownProgress) {
        m_previousProgress = m_shownProgress;
        m_shownProgress = progress;
        m_progressFade->jumpTo(0);
        m_progressFade->animateTo(1, Motion::easeInOut(kProgressFadeSeconds));
    }
    refresh();
}

void AppUninstallerView::refresh()
{
    const Content shown = content();
    // The spinner is started only when it is not already running, so repeated refreshes during a
    // scan do not restart its turn; outside scanning it resets to 0.
    if (shown == Content::scanning && !m_spin->isAnimating())
        m_spin->repeatForever(0, 1, Motion::linear(Spinner::kPeriod), false);
    else if (shown != Content::scanning)
        m_spin->jumpTo(0);

    m_listPanel->setVisible(shown == Content::list);
    const bool showDetail = shown == Content::list && m_state.selectedApp.has_value();
    // The detail panel is made lazily on the first selection shown in the list, then only hidden
    // and shown again.
    if (showDetail && !m_detail) m_detail = new AppDetailPanel(m_state, [this] { refresh(); }, this);
    if (m_detail) m_detail->setVisible(showDetail);
    // Children are placed before they refresh.
    layoutChildren();
    if (shown == Content::list) m_listPanel->refresh();
    if (showDetail) m_detail->refresh();

    // The confirmation needs both the request flag and a selected app.
    const bool wantConfirm = m_state.showUninstallConfirm && m_state.selectedApp.has_value();
    if (wantConfirm && !m_confirmation) {
        // Built once per request from the selection at that moment; later refreshes only raise it,
        // they do not rebuild it.
        m_confirmation = new UninstallConfirmation(*m_state.selectedApp, m_service, m_state.includeAppBundle,
                                                   m_state.selectedFiles, m_state, [this] { refresh(); }, this);
        m_confirmation->show();
    } else if (!wantConfirm && m_confirmation) {
        // Dismissed, then forgotten here, so the next request builds a new one.
        m_confirmation->dismiss();
        m_confirmation = nullptr;
    }
    // Raise order puts the confirmation above the panels and the banner above everything, the
    // confirmation included.
    if (m_confirmation) m_confirmation->raise();
    m_banner->setResult(m_state.resultMessage, m_state.resultFailures);
    m_banner->raise();
    update();
}

void AppUninstallerView::layoutChildren()
{
    // The list keeps a fixed width at the left; the detail starts one pixel further right, leaving
    // the one-pixel divider paintEvent draws, and its width never goes below 0.
    m_listPanel->setGeometry(0, 0, static_cast<int>(AppListPanel::kWidth), height());
    if (m_detail) {
        const int left = static_cast<int>(AppListPanel::kWidth) + 1;
        m_detail->setGeometry(left, 0, std::max(0, width() - left), height());
    }
}

void AppUninstallerView::resizeEvent(QResizeEvent*) { layoutChildren(); }

QRectF AppUninstallerView::scanButtonRect() const
{
    // An empty rectangle outside the empty content, so presses elsewhere never hit the button.
    if (content() != Content::empty) return {};
    const QSizeF size = scanButtonSize();
    // Stack top, then circle (120), spacing (20), title, spacing, message height and spacing: the
    // same order paintEmpty walks.
    const double top = (height() - emptyStackHeight()) / 2 + kEmptyCircle + kStackSpacing + D::lineHeight(emptyTitleFont()) +
                       kStackSpacing + messageHeight() + kStackSpacing;
    return {(width() - size.width()) / 2, top, size.width(), size.height()};
}

void AppUninstallerView::mousePressEvent(QMouseEvent* e)
{
    // Records whether a left press landed on the button; paintEmpty dims it while set.
    m_scanPressed = e->button() == Qt::LeftButton && scanButtonRect().contains(e->position());
    update();
}

void AppUninstallerView::mouseReleaseEvent(QMouseEvent* e)
{
    // The flag is cleared on every release; a scan starts only when both press and release fall on
    // the button with the left button.
    const bool pressed = std::exchange(m_scanPressed, false);
    update();
    if (pressed && e->button() == Qt::LeftButton && scanButtonRect().contains(e->position())) startScan();
}

void AppUninstallerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), background());
    // In the list content only the divider and the no-selection hint are painted here; the panels
    // paint themselves.
    switch (content()) {
    case Content::scanning: paintScanning(p); break;
    case Content::empty: paintEmpty(p); break;
    case Content::list: {
        const double x = AppListPanel::kWidth;
        p.fillRect(QRectF(x, 0, 1, height()), SystemColors::opacity(Qt::white, 0.06));
        if (!m_state.selectedApp) paintNoSelection(p, QRectF(x + 1, 0, width() - x - 1, height()));
        break;
    }
    }
}

void AppUninstallerView::paintScanning(QPainter& p) const
{
    const QColor purple = SystemColors::purple();
    const double titleH = D::lineHeight(scanningTitleFont()), progressH = D::lineHeight(progressFont());
    const double h = kScanOuter + kStackSpacing + titleH + kStackSpacing + progressH;
    double y = (height() - h) / 2;
    const QPointF center(width() / 2.0, y + kScanOuter / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::opacity(purple, 0.06));
    p.drawEllipse(center, kScanInner / 2, kScanInner / 2);
    p.setBrush(SystemColors::opacity(purple, 0.03));
    p.drawEllipse(center, kScanOuter / 2, kScanOuter / 2);
    // The platform's regular spinner is twice the small one.
    p.save();
    // The small spinner is scaled so its side becomes 32.
    const double scale = kSpinnerSide / Spinner::side(Spinner::ControlSize::Small);
    p.translate(center);
    p.scale(scale, scale);
    Spinner::paint(p, QPointF(0, 0), Spinner::ControlSize::Small, purple, m_spin->value());
    p.restore();
    y += kScanOuter + kStackSpacing;
    D::text(p, QRectF(0, y, width(), titleH), kScanningTitle, scanningTitleFont(), ColorPalette::primaryText(), Qt::AlignCenter);
    y += titleH + kStackSpacing;
    const QRectF line(0, y, width(), progressH);
    const double fade = m_progressFade->value();
    p.save();
    // The old text shows only while the fade runs and when there was one; its opacity and the new
    // text's add up to 1.
    if (fade < 1 && !m_previousProgress.isEmpty()) {
        p.setOpacity(1 - fade);
        D::text(p, line, m_previousProgress, progressFont(), ColorPalette::subtleText(), Qt::AlignCenter, Qt::ElideMiddle);
    }
    p.setOpacity(fade);
    D::text(p, line, m_shownProgress, progressFont(), ColorPalette::subtleText(), Qt::AlignCenter, Qt::ElideMiddle);
    p.restore();
}

void AppUninstallerView::paintEmpty(QPainter& p) const
{
    const QColor purple = SystemColors::purple(), pink = SystemColors::pink();
    // Same centring as scanButtonRect, so the painted button lands where presses are tested.
    double y = (height() - emptyStackHeight()) / 2;
    const QPointF center(width() / 2.0, y + kEmptyCircle / 2);
    QRadialGradient glow(center, kEmptyCircle / 2);
    glow.setColorAt(0, SystemColors::opacity(purple, 0.15));
    glow.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(center, kEmptyCircle / 2, kEmptyCircle / 2);
    QLinearGradient symbolFill(0, 0, 0, 1);
    symbolFill.setColorAt(0, purple);
    symbolFill.setColorAt(1, SystemColors::opacity(pink, 0.7));
    D::gradientSymbol(p, center, QStringLiteral("app.gift.fill"), kEmptySymbol, symbolFill);
    y += kEmptyCircle + kStackSpacing;

    D::text(p, QRectF(0, y, width(), D::lineHeight(emptyTitleFont())), kEmptyTitle, emptyTitleFont(),
            ColorPalette::primaryText(), Qt::AlignCenter);
    y += D::lineHeight(emptyTitleFont()) + kStackSpacing;
    for (const QString& line : messageLines()) {
        D::text(p, QRectF(0, y, width(), D::lineHeight(messageFont())), line, messageFont(), ColorPalette::subtleText(),
                Qt::AlignCenter);
        y += D::lineHeight(messageFont()) + kMessageLineSpacing;
    }
    // Takes back the last line's gap and adds the stack spacing, matching messageHeight plus one
    // spacing.
    y += kStackSpacing - kMessageLineSpacing;

    // Taken from scanButtonRect so drawing and hit-test share one rectangle.
    const QRectF button = scanButtonRect();
    const QPainterPath shape = Shapes::continuousRoundedRect(button, kButtonRadius);
    p.save();
    if (m_scanPressed) p.setOpacity(D::kPressedOpacity);
    ShadowPainter::drawShadow(p, shape, SystemColors::opacity(purple, 0.3), 8, QPointF(0, 4));
    QLinearGradient fill(button.topLeft(), button.topRight());
    fill.setColorAt(0, purple);
    fill.setColorAt(1, SystemColors::opacity(pink, 0.7));
    p.fillPath(shape, fill);
    const double symbolW = Symbols::size(14).width();
    const double labelW = D::textWidth(buttonFont(), kScanButton);
    // Symbol, gap and label are centred together as one group on the button.
    const double contentX = button.center().x() - (symbolW + kButtonSpacing + labelW) / 2;
    Symbols::paint(p, QPointF(contentX + symbolW / 2, button.center().y()), QStringLiteral("magnifyingglass"), 14, Qt::white);
    D::text(p, QRectF(contentX + symbolW + kButtonSpacing, button.top(), labelW + 1, button.height()), kScanButton,
            buttonFont(), Qt::white);
    p.restore();
    // The locations start from the button's bottom, as locationHeight counts them.
    y = button.bottom() + kStackSpacing + kLocationGap;

    D::text(p, QRectF(0, y, width(), D::lineHeight(locationLabelFont())), kLocationLabel, locationLabelFont(),
            SystemColors::opacity(ColorPalette::subtleText(), 0.7), Qt::AlignCenter);
    y += D::lineHeight(locationLabelFont()) + 4;
    D::text(p, QRectF(0, y, width(), D::lineHeight(locationFont())), kLocations, locationFont(),
            SystemColors::opacity(ColorPalette::subtleText(), 0.5), Qt::AlignCenter);
}

void AppUninstallerView::paintNoSelection(QPainter& p, const QRectF& rect) const
{
    // Symbol and text are centred together inside the given pane.
    const double symbolH = Symbols::size(36).height();
    const double h = symbolH + kNoSelectionSpacing + D::lineHeight(noSelectionFont());
    const double y = rect.top() + (rect.height() - h) / 2;
    Symbols::paint(p, QPointF(rect.center().x(), y + symbolH / 2), QStringLiteral("arrow.left.circle"), 36,
                   SystemColors::opacity(ColorPalette::subtleText(), 0.4));
    D::text(p, QRectF(rect.left(), y + symbolH + kNoSelectionSpacing, rect.width(), D::lineHeight(noSelectionFont())),
            kNoSelection, noSelectionFont(), ColorPalette::subtleText(), Qt::AlignCenter);
}
