/*
 * A modal card that asks the user to confirm an uninstall, says what will go and how much it
 * frees, then hands the work to AppUninstallerService. The layout is computed each time rather
 * than stored: cardRect adds up the heights of the same pieces that paintEvent draws, and the
 * button rects are derived from it from the bottom up, so a change on one side must be matched on
 * the other. Both confirm and cancel clear showUninstallConfirm in the shared state and call
 * changed. confirm also writes the result summary, which clears itself after kResultSeconds unless
 * a newer result has replaced it.
 */
#include "uninstaller/UninstallConfirmation.h"

#include "foundation/ByteFormatter.h"
#include "foundation/Clock.h"
#include "foundation/ColorPalette.h"
#include "foundation/MainThread.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "uninstaller/AppUninstallerService.h"

#include <QFontMetricsF>
#include <QPainter>

namespace D = Painting;

namespace {
constexpr double kCardWidth = 360, kPad = 28, kSpacing = 18, kRadius = 18, kIcon = 56, kIconRadius = 13;
constexpr double kLineSpacing = 4, kFreeingGap = 4, kButtonSpacing = 8, kButtonPadV = 11, kButtonRadius = 10;
constexpr double kFadeSeconds = 0.2;
constexpr int kWrap = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

QFont titleFont() { return AppFonts::font(17, QFont::Bold); }
QFont lineFont() { return AppFonts::font(12); }
QFont freeingFont() { return AppFonts::font(13, QFont::DemiBold); }
QFont uninstallFont() { return AppFonts::font(13, QFont::DemiBold); }
QFont cancelFont() { return AppFonts::font(13, QFont::Medium); }

double wrappedHeight(const QString& text, const QFont& font, double width)
{
    // Lays the text out at the content width with an effectively unbounded height and the same
    // flags used for drawing, so the measured height matches the painted one.
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), kWrap, text).height();
}

double buttonHeight(const QFont& font) { return kButtonPadV + D::lineHeight(font) + kButtonPadV; }
}  // namespace

UninstallConfirmation::UninstallConfirmation(InstalledApp app, std::shared_ptr<AppUninstallerService> service,
                                             bool includeAppBundle, std::set<std::string> selectedFiles,
                                             UninstallerState& state, std::function<void()> changed, QWidget* screen)
    : ModalCardOverlay([this] { confirm(); }, [this] { cancel(); }, screen), m_app(std::move(app)),
      m_service(std::move(service)), m_includeAppBundle(includeAppBundle), m_selectedFiles(std::move(selectedFiles)),
      m_state(state), m_changed(std::move(changed))
{
    fadeIn(Motion::easeOut(kFadeSeconds));
}

QStringList UninstallConfirmation::lines() const
{
    QStringList out;
    // A trashable app gets a line only when it is included, while an app that cannot be trashed
    // always gets a line saying it stays, worded for a package manager when one manages it.
    if (m_app.canTrashBundle()) {
        if (m_includeAppBundle) out << kMovedToTrash;
    } else {
        out << (m_app.isManagedByPackageManager() ? kStaysManaged : kStays);
    }
    if (const size_t n = m_selectedFiles.size(); n > 0)
        out << QString::number(n) + kRelatedFile + (n == 1 ? QString() : QStringLiteral("s")) + kToQuarantine;
    return out;
}

QString UninstallConfirmation::freeingText() const
{
    // The figure comes from amountToFree, so a package-managed app's own size is left out even
    // when the app is included.
    return kFreeingFormat.arg(ByteFormatter::format(m_app.amountToFree(m_includeAppBundle, m_selectedFiles)));
}

// The card is at most kCardWidth wide and narrows with the overlay. Example: an overlay 300 wide
// gives 300 − 56 = 244 of content.
double UninstallConfirmation::contentWidth() const { return std::min(kCardWidth, static_cast<double>(width())) - 2 * kPad; }

double UninstallConfirmation::linesHeight() const
{
    double h = 0;
    for (const QString& line : lines()) h += wrappedHeight(line, lineFont(), contentWidth()) + kLineSpacing;
    // Each line adds its spacing after it, the last line included, and then come the gap and one
    // line of freeing text, in the same steps as paintEvent.
    return h + kFreeingGap + D::lineHeight(freeingFont());
}

QRectF UninstallConfirmation::cardRect() const
{
    const double w = contentWidth();
    double h = kPad;
    // The icon's height counts only when there is an icon, matching paintEvent.
    if (!m_app.icon.isNull()) h += kIcon + kSpacing;
    h += wrappedHeight(kTitleFormat.arg(m_app.name), titleFont(), w) + kSpacing;
    h += linesHeight() + kSpacing;
    h += buttonHeight(uninstallFont()) + kButtonSpacing + buttonHeight(cancelFont()) + kPad;
    const double cardW = w + 2 * kPad;
    return {(width() - cardW) / 2, (height() - h) / 2, cardW, h};
}

QRectF UninstallConfirmation::cancelButtonRect() const
{
    const QRectF card = cardRect();
    const double h = buttonHeight(cancelFont());
    // The cancel button sits on the card's bottom padding, and uninstallButtonRect stacks the
    // uninstall button above it.
    return {card.left() + kPad, card.bottom() - kPad - h, card.width() - 2 * kPad, h};
}

QRectF UninstallConfirmation::uninstallButtonRect() const
{
    const QRectF cancel = cancelButtonRect();
    const double h = buttonHeight(uninstallFont());
    return {cancel.left(), cancel.top() - kButtonSpacing - h, cancel.width(), h};
}

void UninstallConfirmation::dismiss() { fadeOutAndGo(Motion::easeOut(kFadeSeconds)); }

void UninstallConfirmation::cancel()
{
    m_state.showUninstallConfirm = false;
    m_changed();
}

void UninstallConfirmation::confirm()
{
    // The card goes first; the uninstall and its result belong to the screen from here on.
    UninstallerState* state = &m_state;
    const std::function<void()> changed = m_changed;
    QWidget* screen = parentWidget();
    // The uninstall starts before the flag is cleared and changed runs, so it is given this card's
    // values while they still exist.
    auto future = m_service->uninstall(m_app, m_includeAppBundle, m_selectedFiles);
    state->showUninstallConfirm = false;
    changed();
    // Runs once the future finishes, on the main thread and tied to screen. It clears the selected
    // app, writes the count and the freed bytes, and takes a new serial.
    MainThread::whenFinished(future, screen, [state, changed, screen](const AppUninstallerService::UninstallResult& result) {
        state->selectedApp.reset();
        // The serial lets the timer below tell whether its summary is still the one on show.
        const uint64_t serial = ++state->resultSerial;
        state->resultMessage = kResultFormat.arg(result.deleted).arg(ByteFormatter::format(result.freedBytes));
        state->resultFailures = result.failed;
        changed();
        // A later uninstall's summary is its own to clear.
        Clock::shared().schedule(kResultSeconds, screen, [state, changed, serial] {
            if (state->resultSerial != serial) return;
            state->resultMessage.reset();
            state->resultFailures.clear();
            changed();
        });
    });
}

void UninstallConfirmation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFrame(p, {kRadius, QColor::fromRgbF(0.1f, 0.1f, 0.16f), SystemColors::opacity(Qt::white, 0.08),
                   SystemColors::opacity(Qt::black, 0.5), 30});
    const QRectF card = cardRect();

    const double w = contentWidth();
    const double x = card.left() + kPad;
    double y = card.top() + kPad;
    if (!m_app.icon.isNull()) {
        const QRectF icon(card.center().x() - kIcon / 2, y, kIcon, kIcon);
        const QPainterPath clip = Shapes::continuousRoundedRect(icon, kIconRadius);
        ShadowPainter::drawShadow(p, clip, SystemColors::opacity(Qt::black, 0.3), 8);
        p.save();
        p.setClipPath(clip);
        m_app.icon.paint(&p, icon.toAlignedRect());
        p.restore();
        y += kIcon + kSpacing;
    }
    // Plain text: the name comes from the application.
    const QString title = kTitleFormat.arg(m_app.name);
    const double titleH = wrappedHeight(title, titleFont(), w);
    p.setFont(titleFont());
    p.setPen(ColorPalette::primaryText());
    p.drawText(QRectF(x, y, w, titleH), kWrap, title);
    y += titleH + kSpacing;

    p.setFont(lineFont());
    p.setPen(ColorPalette::secondaryText());
    for (const QString& line : lines()) {
        const double h = wrappedHeight(line, lineFont(), w);
        p.drawText(QRectF(x, y, w, h), kWrap, line);
        y += h + kLineSpacing;
    }
    y += kFreeingGap;
    D::text(p, QRectF(x, y, w, D::lineHeight(freeingFont())), freeingText(), freeingFont(), SystemColors::purple(),
            Qt::AlignCenter);

    const QRectF uninstall = uninstallButtonRect();
    p.save();
    // A pressed button is drawn at reduced opacity, inside save and restore so the dimming does
    // not carry over to the next button.
    if (pressed() == Target::confirm) p.setOpacity(p.opacity() * D::kPressedOpacity);
    p.fillPath(Shapes::continuousRoundedRect(uninstall, kButtonRadius), ColorPalette::danger());
    const double symbol = Symbols::size(12).width();
    const double labelW = D::textWidth(uninstallFont(), kUninstall);
    // The symbol, a 6-pixel gap and the label are centred together as one group.
    const double contentX = uninstall.center().x() - (symbol + 6 + labelW) / 2;
    Symbols::paint(p, QPointF(contentX + symbol / 2, uninstall.center().y()), QStringLiteral("trash.fill"), 12, Qt::white);
    D::text(p, QRectF(contentX + symbol + 6, uninstall.top(), labelW + 1, uninstall.height()), kUninstall, uninstallFont(),
            Qt::white);
    p.restore();

    const QRectF cancel = cancelButtonRect();
    p.save();
    if (pressed() == Target::cancel) p.setOpacity(p.opacity() * D::kPressedOpacity);
    p.fillPath(Shapes::continuousRoundedRect(cancel, kButtonRadius), SystemColors::opacity(Qt::white, 0.06));
    D::text(p, cancel, kCancel, cancelFont(), ColorPalette::secondaryText(), Qt::AlignCenter);
    p.restore();
}
