/*
 * Drives the duplicates screen from the service's signals. refresh picks one of four phase panels
 * from the service's state alone, and groupsChanged rebuilds the search cache and the filtered
 * list. The selection is a single set of paths shared by every group card; it is pruned to current
 * group members when a scan ends or a removal publishes its groups. Search keys are lower-cased
 * display paths, one list per group, cached until the groups change and built only when a search
 * is non-empty. Deletion goes through the confirmation overlay, which empties the selection before
 * handing the ticked paths to the service.
 */
#include "duplicates/DuplicateView.h"

#include "duplicates/DuplicateDeleteBar.h"
#include "duplicates/DuplicateDeleteConfirm.h"
#include "duplicates/DuplicateGroupList.h"
#include "duplicates/DuplicateNoResultsView.h"
#include "duplicates/DuplicateResultsHeader.h"
#include "duplicates/DuplicateScanningView.h"
#include "duplicates/DuplicateService.h"
#include "foundation/Paths.h"
#include "kit/ResultToastModifier.h"
#include "kit/ScanPromptPanel.h"
#include "kit/SearchField.h"
#include "kit/SystemColors.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <unordered_set>

namespace {
ScanPromptPanel::Look promptLook()
{
    // The prompt's whole palette comes from two system colours: indigo at full strength and at 15%
    // and 30% opacity, purple at full strength and at 70%.
    const QColor indigo = SystemColors::indigo(), purple = SystemColors::purple();
    return {DuplicateView::kModuleSymbol,       SystemColors::opacity(indigo, 0.15), indigo, SystemColors::opacity(purple, 0.7),
            indigo, purple, SystemColors::opacity(indigo, 0.3)};
}
}  // namespace

QColor DuplicateView::background() { return QColor::fromRgbF(0.06f, 0.06f, 0.1f); }

// --- Search ----------------------------------------------------------------------------------

std::vector<std::vector<QString>> DuplicateView::searchKeys(const std::vector<DuplicateGroup>& groups)
{
    // One list per group, in group order, so keys[i] belongs to groups[i]; filterGroups relies on
    // that pairing.
    std::vector<std::vector<QString>> keys;
    keys.reserve(groups.size());
    for (const DuplicateGroup& g : groups) {
        std::vector<QString>& paths = keys.emplace_back();
        paths.reserve(g.files.size());
        for (const DuplicateFile& f : g.files) paths.push_back(Paths::display(f.path).toLower());
    }
    return keys;
}

std::vector<size_t> DuplicateView::filterGroups(const std::vector<DuplicateGroup>& groups, const QString& searchText,
                                                const std::vector<std::vector<QString>>* lowerPaths)
{
    std::vector<size_t> kept;
    kept.reserve(groups.size());
    // An empty search keeps every group in order and never builds keys.
    if (searchText.isEmpty()) {
        for (size_t i = 0; i < groups.size(); ++i) kept.push_back(i);
        return kept;
    }
    std::vector<std::vector<QString>> own;
    // Cached keys are used only when their count matches the groups. A missing cache, or one of
    // another size, is replaced by keys built here for this call alone. groupsChanged clears the
    // cache, so a new list of the same size is never matched against old keys.
    if (!lowerPaths || lowerPaths->size() != groups.size()) {
        own = searchKeys(groups);
        lowerPaths = &own;
    }
    // Lower-casing maps character by character, so the path, which ends with the name, matches
    // whenever the name does: one test per copy covers both.
    const QString query = searchText.toLower();
    for (size_t i = 0; i < groups.size(); ++i) {
        const auto& paths = (*lowerPaths)[i];
        // One matching copy is enough to keep the whole group.
        if (std::any_of(paths.begin(), paths.end(), [&](const QString& p) { return p.contains(query); })) kept.push_back(i);
    }
    return kept;
}

// --- Construction ----------------------------------------------------------------------------

DuplicateView::DuplicateView(QWidget* parent) : DuplicateView(DuplicateService::shared(), parent) {}

DuplicateView::DuplicateView(DuplicateService& service, QWidget* parent)
    : QWidget(parent), service_(service), wasScanning_(service.isScanning())
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    prompt_ = new ScanPromptPanel(promptLook(), kPromptTitle, kPromptMessage, kScanButtonLabel, [this] { scan(); }, this);
    scanning_ = new DuplicateScanningView(this);
    noDuplicates_ = new DuplicateNoResultsView([this] { scan(); }, this);
    results_ = new QWidget(this);
    auto* column = new QVBoxLayout(results_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new DuplicateResultsHeader(results_);
    list_ = new DuplicateGroupList(results_);
    deleteBar_ = new DuplicateDeleteBar(results_);
    column->addWidget(header_);
    column->addWidget(list_, 1);
    column->addWidget(deleteBar_);
    // The four phase panels share the stack, each with stretch 1; refresh makes exactly one of
    // them visible.
    for (QWidget* phase : {static_cast<QWidget*>(prompt_), static_cast<QWidget*>(scanning_), static_cast<QWidget*>(noDuplicates_), results_})
        stack->addWidget(phase, 1);

    // A notice the service already holds is not news.
    toast_ = new ResultToastModifier(this, service_.removalNotice(), kNoticeSymbol, SystemColors::orange());

    connect(header_, &DuplicateResultsHeader::keepOneRequested, this, &DuplicateView::cleanKeepingOnePerGroup);
    connect(header_, &DuplicateResultsHeader::rescanRequested, this, &DuplicateView::scan);
    connect(header_, &DuplicateResultsHeader::searchChanged, this, [this](const QString& text) {
        searchText_ = text;
        refilter();
    });
    connect(list_, &DuplicateGroupList::tickRequested, this, &DuplicateView::toggleTick);
    connect(list_, &DuplicateGroupList::keepNewestRequested, this, &DuplicateView::keepNewest);
    connect(deleteBar_, &DuplicateDeleteBar::clearRequested, this, &DuplicateView::clearSelection);
    connect(deleteBar_, &DuplicateDeleteBar::deleteRequested, this, [this] { setShowDeleteConfirm(true); });
    // Change and progress signals only refresh. Group changes also refilter and prune first.
    connect(&service_, &DuplicateService::changed, this, &DuplicateView::refresh);
    connect(&service_, &DuplicateService::scanProgressChanged, this, &DuplicateView::refresh);
    connect(&service_, &DuplicateService::groupsChanged, this, &DuplicateView::groupsChanged);
    connect(&service_, &DuplicateService::removalNoticeChanged, this, &DuplicateView::showNotice);

    // Initial sync: the list gets the selection, the groups are filtered for the empty search, and
    // the bar and panels take the service's current state.
    list_->setSelection(&selection_);
    refilter();
    selectionChanged();
    refresh();
}

DuplicateView::~DuplicateView() = default;

void DuplicateView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), background());
    // The results header's fill reaches up under the title strip's band.
    if (results_->isVisibleTo(this) && contentsRect().top() > 0)
        p.fillRect(QRect(results_->x(), 0, results_->width(), contentsRect().top()), DuplicateResultsHeader::fill());
}

bool DuplicateView::isDeleteConfirmShown() const { return confirm_.isOpen(); }
DuplicateDeleteConfirm* DuplicateView::deleteConfirmOverlay() const { return confirm_.get(); }
const QSet<QUuid>& DuplicateView::expandedGroups() const { return list_->expandedGroups(); }
const std::optional<QUuid>& DuplicateView::hoveredFile() const { return list_->hoveredFile(); }

// --- Following the service -------------------------------------------------------------------

DuplicateView::Phase DuplicateView::phase() const
{
    if (service_.isScanning()) return Phase::scanning;
    // A scanTime of 0 means no scan has finished yet, so empty groups show the prompt rather than
    // the no-results panel.
    if (service_.groups().empty()) return service_.scanTime() == 0 ? Phase::notScanned : Phase::noDuplicates;
    return Phase::results;
}

void DuplicateView::refresh()
{
    // The groups a finished scan publishes are final only once it reports itself done.
    const bool scanning = service_.isScanning();
    if (wasScanning_ && !scanning) keepOnlyMembers();
    wasScanning_ = scanning;

    const Phase shown = phase();
    prompt_->setVisible(shown == Phase::notScanned);
    scanning_->setVisible(shown == Phase::scanning);
    noDuplicates_->setVisible(shown == Phase::noDuplicates);
    // paintEvent fills the band above the contents with the header colour only while the results
    // are visible. When the results panel appears or disappears, that band is therefore repainted.
    if (results_->isVisibleTo(this) != (shown == Phase::results)) update(QRect(0, 0, width(), contentsRect().top()));
    results_->setVisible(shown == Phase::results);
    scanning_->setProgress(service_.scanProgress());
    noDuplicates_->setScanTime(service_.scanTime());
    header_->setFigures(static_cast<qsizetype>(service_.groups().size()), service_.totalDuplicates(), service_.totalWasted(),
                        service_.scanTime());
    deleteBar_->setVisible(shown == Phase::results && !selection_.empty());
    // Raised on every refresh so the toast and the confirmation stay above whichever panel was
    // just shown.
    toast_->raise();
    confirm_.raise();
}

void DuplicateView::groupsChanged()
{
    // Clearing the cache makes refilter rebuild the keys on the next non-empty search, even when
    // the group count is unchanged.
    searchKeys_.clear();
    refilter();
    // A removal's result: what it took out of the groups leaves the selection too.
    if (!service_.isScanning()) keepOnlyMembers();
    refresh();
}

void DuplicateView::refilter()
{
    const auto& groups = service_.groups();
    // Keys are rebuilt only for a non-empty search whose cache size does not match the groups.
    if (!searchText_.isEmpty() && searchKeys_.size() != groups.size()) searchKeys_ = searchKeys(groups);
    list_->setGroups(&groups, filterGroups(groups, searchText_, &searchKeys_));
}

std::vector<DuplicateGroup> DuplicateView::filteredGroups() const
{
    std::vector<DuplicateGroup> out;
    // Copies each kept group, so the result no longer depends on later updates from the service.
    for (size_t i : filterGroups(service_.groups(), searchText_, &searchKeys_)) out.push_back(service_.groups()[i]);
    return out;
}

void DuplicateView::keepOnlyMembers()
{
    // An empty selection skips walking the groups.
    if (selection_.empty()) return;
    std::unordered_set<std::string> members;
    for (const DuplicateGroup& g : service_.groups())
        for (const DuplicateFile& f : g.files)
            if (selection_.count(f.path)) members.insert(f.path);
    // Example: with {a, b, c} ticked and only a and c still in groups, members has 2 of 3 entries,
    // so b is erased and the bar updates. When all are present, nothing changes and no update is
    // sent.
    if (members.size() == selection_.size()) return;
    std::erase_if(selection_, [&](const std::string& path) { return !members.count(path); });
    selectionChanged();
}

void DuplicateView::showNotice()
{
    // Each removal that leaves something behind tells it, also in the same words as the last one.
    toast_->setMessage(std::nullopt);
    toast_->setMessage(service_.removalNotice());
    toast_->raise();
}

// --- Selection and actions -------------------------------------------------------------------

const DuplicateGroup* DuplicateView::group(const QUuid& id) const
{
    // Linear search by id. The pointer refers into the service's groups, so callers use it at
    // once.
    for (const DuplicateGroup& g : service_.groups())
        if (g.id == id) return &g;
    return nullptr;
}

void DuplicateView::selectionChanged()
{
    list_->setSelection(&selection_);
    deleteBar_->setCount(static_cast<qsizetype>(selection_.size()));
    // Uses the same rule as refresh, so the bar hides whenever the results are not shown.
    deleteBar_->setVisible(phase() == Phase::results && !selection_.empty());
}

void DuplicateView::scan()
{
    if (!service_.isScanning()) service_.scanForDuplicates();
}

void DuplicateView::setSearchText(const QString& text) { header_->searchField()->setText(text); }

void DuplicateView::cleanKeepingOnePerGroup()
{
    // Any earlier ticks are discarded, not added to.
    selection_ = DuplicateGroup::redundantPaths(service_.groups());
    selectionChanged();
    if (!selection_.empty()) setShowDeleteConfirm(true);
}

void DuplicateView::toggleTick(const QUuid& groupId, const std::string& path)
{
    const DuplicateGroup* g = group(groupId);
    if (!g) return;
    // erase returning 1 means the copy was ticked and is now unticked; 0 means this is a new tick.
    // Example: in a group of 3 with 2 ticked, 2 >= 3 - 1, so the tick is ignored; with 1 ticked, 1
    // < 2, so it is added.
    if (selection_.erase(path) == 0) {
        // A tick that would leave no copy of the group unticked is ignored.
        if (DuplicateGroupCard::selectedInGroup(*g, selection_) >= static_cast<int>(g->files.size()) - 1) return;
        selection_.insert(path);
    }
    selectionChanged();
}

void DuplicateView::keepNewest(const QUuid& groupId)
{
    const DuplicateGroup* g = group(groupId);
    if (!g || g->files.empty()) return;
    // The group's ticks become the rule's: the kept copy and every copy that frees nothing unticked.
    for (const DuplicateFile& f : g->files) selection_.erase(f.path);
    selection_.merge(g->pathsToDeleteKeepingNewest());
    list_->setExpanded(groupId, true, false);
    selectionChanged();
}

void DuplicateView::clearSelection()
{
    selection_.clear();
    selectionChanged();
}

void DuplicateView::setShowDeleteConfirm(bool show)
{
    // Closing returns early. Opening passes the current count, confirmDelete as the confirm action
    // and closing as the cancel action.
    if (!show) return confirm_.close();
    confirm_.open(static_cast<qsizetype>(selection_.size()), [this] { confirmDelete(); }, [this] { setShowDeleteConfirm(false); },
                  this);
}

void DuplicateView::confirmDelete()
{
    // exchange takes the ticked paths and leaves the selection empty, so the bar hides before the
    // service starts and the later group update finds nothing to prune.
    std::set<std::string> chosen = std::exchange(selection_, {});
    selectionChanged();
    setShowDeleteConfirm(false);
    service_.deleteDuplicates(std::move(chosen));
}
