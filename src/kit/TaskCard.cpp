/*
 * Builds the card in two rows. The top row holds the icon tile, a text column with the title, an
 * optional badge and the text lines, and the capsule button. Below it is a result row that starts
 * hidden. The constructor lays everything out once. setLineText, setBusy and setResult then change
 * only the line texts, the button's busy state and the result row, which reappears with a green or
 * red symbol line.
 */
#include "kit/TaskCard.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/CapsuleActionButton.h"
#include "kit/IconTile.h"
#include "kit/PlainLabel.h"
#include "kit/SymbolLine.h"
#include "kit/SystemColors.h"
#include "kit/TextBlock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kSucceededSymbol = QStringLiteral("checkmark.circle.fill");
const QString kFailedSymbol = QStringLiteral("xmark.circle.fill");
}  // namespace

TaskCard::TaskCard(const QString& icon, const QColor& tint, const QString& title, std::vector<Line> lines,
                   const QString& buttonLabel, const QString& buttonIcon, const QString& busyLabel,
                   std::function<void()> action, QWidget* titleBadge, QWidget* parent)
    : ModuleCard(std::nullopt, false, parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(kRowSpacing);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new IconTile(icon, tint, kTileSize, false), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(0, 0, 0, 0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->setContentsMargins(0, 0, 0, 0);
    title_ = plainLabel(title, AppFonts::font(13, QFont::DemiBold), ColorPalette::primaryText());
    titleRow->addWidget(title_);
    if (titleBadge) titleRow->addWidget(titleBadge, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    // Each Line becomes one TextBlock in order, so setLineText's index is the position in the
    // vector passed in here.
    for (Line& line : lines) {
        lines_.push_back(new TextBlock(line.text, line.font, line.color));
        texts->addWidget(lines_.back());
    }
    // Stretch 1 gives the text column all the spare width, leaving the tile and the button at
    // their own sizes.
    row->addLayout(texts, 1);
    button_ = new CapsuleActionButton(buttonLabel, buttonIcon, busyLabel, tint, false, std::move(action));
    row->addWidget(button_, 0, Qt::AlignVCenter);
    contentLayout()->addLayout(row);

    resultRow_ = new QWidget;
    auto* resultLayout = new QHBoxLayout(resultRow_);
    resultLayout->setContentsMargins(kResultInset, 0, 0, 0);
    // The result line is made once with empty text and an invalid colour. setResult gives it its
    // real symbol, text and colour before the row is first shown.
    result_ = new SymbolLine(kSucceededSymbol, 10, QString(), AppFonts::font(10), QColor(), 6);
    resultLayout->addWidget(result_);
    resultRow_->hide();
    contentLayout()->addWidget(resultRow_);
}

void TaskCard::setLineText(size_t index, const QString& text)
{
    // An out-of-range index is ignored.
    if (index < lines_.size()) lines_[index]->setText(text);
}

void TaskCard::setBusy(bool busy) { button_->setBusy(busy); }

// A hidden row counts as no result, whatever result_ last held.
SymbolLine* TaskCard::resultLine() const { return resultRow_->isHidden() ? nullptr : result_; }

void TaskCard::setResult(const std::optional<Result>& result)
{
    resultRow_->setVisible(result.has_value());
    if (!result) return;
    // Red or green at 80 % of its own alpha. Passing nullopt hides the row above and leaves the
    // previous symbol and text in result_.
    const QColor color = SystemColors::opacity(result->failed ? SystemColors::red() : SystemColors::green(), 0.8);
    result_->set(result->failed ? kFailedSymbol : kSucceededSymbol, result->text, color, result->maxLines);
}
