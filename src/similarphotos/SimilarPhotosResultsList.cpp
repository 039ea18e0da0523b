#include "similarphotos/SimilarPhotosResultsList.h"

#include "similarphotos/SimilarPhotoGroupCard.h"
#include "similarphotos/SimilarPhotosView.h"

#include <QScrollBar>
#include <algorithm>

SimilarPhotosResultsList::SimilarPhotosResultsList(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    // The list paints the screen's colour itself, between and around the cards: an unpainted
    // area would show whatever an earlier screen or frame left in the window.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, SimilarPhotosView::background());
    setPalette(palette);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    content_ = new QWidget;
    setWidget(content_);
    content_->setAutoFillBackground(true);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutCards(); });
}

QRect SimilarPhotosResultsList::cardRect(size_t index) const
{
    const int h = SimilarPhotoGroupCard::cardHeight();
    return {kPadH, kPadV + static_cast<int>(index) * (h + kSpacing), std::max(0, viewport()->width() - 2 * kPadH), h};
}

void SimilarPhotosResultsList::setGroups(const std::vector<SimilarPhotoGroup>& groups, const std::set<std::string>& selection)
{
    // Cards move with a spring when groups left or changed while the list is on show (a removal);
    // a new search's results simply appear.
    const bool animated = isVisible() && !groups_.empty() && !groups.empty();
    groups_ = groups;
    selection_ = selection;
    // A card whose group is gone leaves; one whose group changed (a photo left it) is made again.
    for (auto it = cards_.begin(); it != cards_.end();) {
        const auto g = std::find_if(groups_.begin(), groups_.end(), [&](const SimilarPhotoGroup& x) { return x.id == it.key(); });
        if (g == groups_.end()) {
            it.value()->leave();
            it = cards_.erase(it);
        } else if (it.value()->tiles().size() != g->photos.size()) {
            rebuilt_.insert(it.key());
            delete it.value();
            it = cards_.erase(it);
        } else {
            it.value()->setSelection(selection_);
            ++it;
        }
    }
    layoutCards(animated);
}

void SimilarPhotosResultsList::setSelection(const std::set<std::string>& selection)
{
    selection_ = selection;
    for (SimilarPhotoGroupCard* card : cards_) card->setSelection(selection_);
}

void SimilarPhotosResultsList::resizeEvent(QResizeEvent* e)
{
    QScrollArea::resizeEvent(e);
    layoutCards();
}

void SimilarPhotosResultsList::layoutCards(bool animated)
{
    const int h = SimilarPhotoGroupCard::cardHeight();
    const int total = groups_.empty() ? 0 : 2 * kPadV + static_cast<int>(groups_.size()) * (h + kSpacing) - kSpacing;
    content_->resize(viewport()->width(), total);
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    QHash<QUuid, SimilarPhotoGroupCard*> kept;
    for (size_t i = 0; i < groups_.size(); ++i) {
        const QRect r = cardRect(i);
        const SimilarPhotoGroup& group = groups_[i];
        SimilarPhotoGroupCard* card = cards_.take(group.id);
        const bool near = r.bottom() >= top - kMargin && r.top() <= bottom + kMargin;
        const bool far = r.bottom() < top - 2 * kMargin || r.top() > bottom + 2 * kMargin;
        if (!card && near) {
            card = new SimilarPhotoGroupCard(group, selection_, content_);
            connect(card, &SimilarPhotoGroupCard::toggleRequested, this, &SimilarPhotosResultsList::toggleRequested);
            connect(card, &SimilarPhotoGroupCard::keepBestRequested, this, &SimilarPhotosResultsList::keepBestRequested);
            card->show();
        }
        if (card && far) {
            delete card;
            card = nullptr;
        }
        if (!card) continue;
        // Cards made while scrolling, or made again for a changed group, are simply there; only a
        // change of the groups moves the others.
        card->place(r, animated && !rebuilt_.contains(group.id));
        kept.insert(group.id, card);
    }
    // Cards of groups that are gone.
    qDeleteAll(cards_);
    cards_ = std::move(kept);
    rebuilt_.clear();
}
