// The scrolling list of group cards on the Similar Photos screen, in the service's order. Cards are
// made only for the groups near the visible part of the list and dropped when they scroll far
// away; every card has one height, so the list knows its length without making them. Forwards the
// cards' clicks to the screen, which owns the selection. Owned by the screen.
#pragma once

#include "similarphotos/SimilarPhoto.h"

#include <QHash>
#include <QScrollArea>
#include <QSet>
#include <QUuid>
#include <set>
#include <vector>

class SimilarPhotoGroupCard;

class SimilarPhotosResultsList : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kPadH = 24, kPadV = 12, kSpacing = 14;
    // Cards are made this far beyond the visible part, and dropped beyond twice as far.
    static constexpr int kMargin = 600;

    explicit SimilarPhotosResultsList(QWidget* parent = nullptr);

    void setGroups(const std::vector<SimilarPhotoGroup>& groups, const std::set<std::string>& selection);
    void setSelection(const std::set<std::string>& selection);
    // The cards that exist now, by group id.
    const QHash<QUuid, SimilarPhotoGroupCard*>& cards() const { return cards_; }
    SimilarPhotoGroupCard* card(const QUuid& id) const { return cards_.value(id); }
    // The rectangle of group `index` in the list's content.
    QRect cardRect(size_t index) const;

signals:
    void toggleRequested(const std::string& path);
    void keepBestRequested(const QUuid& groupId);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    // Places the cards; `animated` when the groups changed under the user's eyes (a removal).
    void layoutCards(bool animated = false);

    QWidget* content_;
    std::vector<SimilarPhotoGroup> groups_;
    std::set<std::string> selection_;
    QHash<QUuid, SimilarPhotoGroupCard*> cards_;
    QSet<QUuid> rebuilt_;
};
