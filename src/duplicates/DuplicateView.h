// The screen of the Duplicates module: starts duplicate scans of the shared DuplicateService, shows
// their progress, and lays the last result out as group cards under a header of figures, with a
// search, one selection of copies for all groups, "Keep 1 per group" and a confirmation before the
// ticked copies go into the quarantine. It does no file work itself and keeps only view state
// (selection, open cards, hovered row, search, whether the confirmation is open), which goes with
// the screen: the main window builds it anew each time the module is shown.
#pragma once

#include "duplicates/DuplicateGroup.h"
#include "kit/OverlaySlot.h"

#include <QSet>
#include <QUuid>
#include <QWidget>
#include <optional>
#include <set>
#include <string>
#include <vector>

class DuplicateDeleteBar;
class DuplicateDeleteConfirm;
class DuplicateGroupList;
class DuplicateNoResultsView;
class DuplicateResultsHeader;
class DuplicateScanningView;
class DuplicateService;
class ResultToastModifier;
class ScanPromptPanel;

class DuplicateView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPromptTitle = QStringLiteral("Find Duplicate Files");
    static inline const QString kPromptMessage =
        QStringLiteral("Scan your home folders to find duplicate files\nwasting disk space. Files are compared by content hash.");
    static inline const QString kScanButtonLabel = QStringLiteral("Scan for Duplicates");
    static inline const QString kModuleSymbol = QStringLiteral("doc.on.doc.fill");
    static inline const QString kNoticeSymbol = QStringLiteral("exclamationmark.triangle.fill");

    enum class Phase { notScanned, scanning, noDuplicates, results };

    // Over the shared service.
    explicit DuplicateView(QWidget* parent = nullptr);
    // Over a given service (tests, pictures, the bench); it must outlive the screen.
    explicit DuplicateView(DuplicateService& service, QWidget* parent = nullptr);
    ~DuplicateView() override;

    // Chosen from the service alone, on every change.
    Phase phase() const;

    // The groups of the last result that the search keeps, in the service's order: those with a
    // copy whose name or path, lower-cased, contains the search text lower-cased (not trimmed).
    std::vector<DuplicateGroup> filteredGroups() const;
    // The same as indices into `groups`; `lowerPaths` (one list per group, from searchKeys) saves
    // lower-casing the paths again.
    static std::vector<size_t> filterGroups(const std::vector<DuplicateGroup>& groups, const QString& searchText,
                                            const std::vector<std::vector<QString>>* lowerPaths = nullptr);
    static std::vector<std::vector<QString>> searchKeys(const std::vector<DuplicateGroup>& groups);

    const std::set<std::string>& selectedForDeletion() const { return selection_; }
    const QSet<QUuid>& expandedGroups() const;
    const std::optional<QUuid>& hoveredFile() const;
    const QString& searchText() const { return searchText_; }
    bool isDeleteConfirmShown() const;

    // The actions of the screen's controls.
    void scan();
    void setSearchText(const QString& text);
    // Replaces the selection with the keep-newest proposal of every group (every copy that frees
    // space but the kept one), the hidden ones included, and opens the confirmation when that
    // selects anything.
    void cleanKeepingOnePerGroup();
    // A tick box: unticks a ticked copy; ticks another only while that leaves a copy of its group unticked.
    void toggleTick(const QUuid& group, const std::string& path);
    // Ticks the group's keep-newest proposal, unticks its other copies, and opens the card.
    void keepNewest(const QUuid& group);
    void clearSelection();
    void setShowDeleteConfirm(bool show);
    // The confirmation's Delete: the selection empties and the confirmation closes before the
    // service starts moving the copies that were ticked.
    void confirmDelete();

    ScanPromptPanel* notScannedView() const { return prompt_; }
    DuplicateScanningView* scanningView() const { return scanning_; }
    DuplicateNoResultsView* noDuplicatesView() const { return noDuplicates_; }
    QWidget* resultsView() const { return results_; }
    DuplicateResultsHeader* resultsHeader() const { return header_; }
    DuplicateGroupList* groupList() const { return list_; }
    DuplicateDeleteBar* deleteActionBar() const { return deleteBar_; }
    // Null while the confirmation is not shown.
    DuplicateDeleteConfirm* deleteConfirmOverlay() const;
    ResultToastModifier* toast() const { return toast_; }

    static QColor background();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    void groupsChanged();
    void refilter();
    // Drops selected paths that are no longer copies in a group.
    void keepOnlyMembers();
    void selectionChanged();
    void showNotice();
    const DuplicateGroup* group(const QUuid& id) const;

    DuplicateService& service_;
    std::set<std::string> selection_;
    QString searchText_;
    std::vector<std::vector<QString>> searchKeys_;  // made on the first search after the groups change
    bool wasScanning_;

    ScanPromptPanel* prompt_;
    DuplicateScanningView* scanning_;
    DuplicateNoResultsView* noDuplicates_;
    QWidget* results_;
    DuplicateResultsHeader* header_;
    DuplicateGroupList* list_;
    DuplicateDeleteBar* deleteBar_;
    OverlaySlot<DuplicateDeleteConfirm> confirm_;
    ResultToastModifier* toast_;
};
