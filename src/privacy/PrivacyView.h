// The screen of the Privacy module: the traces the shared service found, to choose and remove for
// good after a confirmation; a placeholder while a scan runs, the removal's sentence as a toast.
// It scans on every showing and keeps only whether the confirmation is open; the selection lives in
// the service. The main window creates it each time the module is shown.
#pragma once

#include "kit/Motion.h"
#include "privacy/PrivacyService.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class CardScrollArea;
class HeaderStat;
class ModuleHeader;
class PrivacyBottomBar;
class PrivacyConfirmOverlay;
class PrivacySelectionBar;
class PrivacyTraceRow;
class ResultToastModifier;
class ScanningPulseView;

class PrivacyView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Privacy");
    static inline const QString kSubtitle = QStringLiteral("Remove traces of what you browsed, opened and downloaded.");
    static inline const QString kScanLabel = QStringLiteral("Scan");
    static inline const QString kRescanLabel = QStringLiteral("Rescan");
    static inline const QString kTracesFoundSuffix = QStringLiteral(" traces found");
    static inline const QString kScanningStatus = QStringLiteral("Looking for traces…");
    static inline const QString kScanningCaption = QStringLiteral("History, cookies, recent items, thumbnails, download records");
    static inline const QString kFootnote = QStringLiteral(
        "Privacy traces are deleted permanently — they never pass through Quarantine. Bookmarks and passwords are never "
        "touched.");
    static inline const QString kSuccessIcon = QStringLiteral("checkmark.circle.fill");
    static inline const QString kFailureIcon = QStringLiteral("exclamationmark.triangle.fill");

    explicit PrivacyView(PrivacyService& service = PrivacyService::shared(), QWidget* parent = nullptr);

    // The screen's selection operations.
    void setAll(bool value);
    void toggle(const QUuid& id);
    uint64_t totalTracesSize() const;

    bool showsPlaceholder() const;
    // Rows come and go by identity: a trace that stays keeps its row; added ones rise in, removed
    // ones sink away (with a change in the number of traces while the list is shown).
    static Motion rowsMotion() { return Motion::spring(0.4, 0.85); }
    static Motion bodyMotion() { return Motion::spring(0.35, 0.85); }
    ModuleHeader* header() const { return header_; }
    // Null while no trace is listed.
    HeaderStat* totalStat() const { return stat_; }
    PrivacySelectionBar* selectionBar() const { return selectionBar_; }
    const std::vector<PrivacyTraceRow*>& rows() const { return rows_; }
    PrivacyBottomBar* bottomBar() const { return bottomBar_; }
    PrivacyConfirmOverlay* confirmOverlay() const;
    ResultToastModifier* toast() const { return toast_; }
    ScanningPulseView* placeholder() const { return placeholder_; }
    CardScrollArea* list() const { return list_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void refresh();
    void syncRows();
    void showBody(bool scanning);
    void setShowConfirm(bool show);

    PrivacyService& service_;
    ModuleHeader* header_;
    HeaderStat* stat_ = nullptr;
    ScanningPulseView* placeholder_;
    CardScrollArea* list_;
    PrivacySelectionBar* selectionBar_;
    std::vector<PrivacyTraceRow*> rows_;
    PrivacyBottomBar* bottomBar_;
    QPointer<PrivacyConfirmOverlay> overlay_;
    ResultToastModifier* toast_;
    int shownSelected_ = 0;
};
