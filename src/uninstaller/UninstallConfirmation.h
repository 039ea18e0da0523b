// The card the uninstaller screen lays over everything when the user presses Uninstall: what will
// happen to the application and its chosen leftovers, how much is freed, and Uninstall or Cancel.
// Confirming closes it at once and starts the uninstall, which outlives the card: when it ends, the
// screen's selection is cleared and the result shows in its banner for four seconds (on the shared
// clock), with what could not be removed. The include choice and the selection are copies taken
// when the card is made.
#pragma once

#include "kit/ModalCardOverlay.h"
#include "uninstaller/UninstallerState.h"

#include <QRectF>
#include <functional>
#include <memory>
#include <set>

class AppUninstallerService;

class UninstallConfirmation : public ModalCardOverlay {
    Q_OBJECT
public:
    static inline const QString kTitleFormat = QStringLiteral("Uninstall %1?");
    static inline const QString kMovedToTrash = QStringLiteral("The app will be moved to Trash");
    static inline const QString kStaysManaged = QStringLiteral("The app itself stays installed (managed by its package manager)");
    static inline const QString kStays = QStringLiteral("The app itself stays installed");
    static inline const QString kRelatedFile = QStringLiteral(" related file");
    static inline const QString kToQuarantine = QStringLiteral(" will be moved to Quarantine");
    static inline const QString kFreeingFormat = QStringLiteral("Freeing %1");
    static inline const QString kUninstall = QStringLiteral("Uninstall");
    static inline const QString kCancel = QStringLiteral("Cancel");
    static inline const QString kResultFormat = QStringLiteral("%1 items removed • %2 freed");
    static constexpr double kResultSeconds = 4;

    // `screen` receives the bindings' writes: the card's parent, which outlives it.
    UninstallConfirmation(InstalledApp app, std::shared_ptr<AppUninstallerService> service, bool includeAppBundle,
                          std::set<std::string> selectedFiles, UninstallerState& state, std::function<void()> changed,
                          QWidget* screen);

    // The lines under the title, in order.
    QStringList lines() const;
    QString freeingText() const;

    QRectF cardRect() const override;
    QRectF confirmButtonRect() const override { return uninstallButtonRect(); }
    QRectF cancelButtonRect() const override;
    QRectF uninstallButtonRect() const;

    void cancel();
    void confirm();
    // Fades out and goes.
    void dismiss();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double contentWidth() const;
    double linesHeight() const;

    InstalledApp m_app;
    std::shared_ptr<AppUninstallerService> m_service;
    bool m_includeAppBundle;
    std::set<std::string> m_selectedFiles;
    UninstallerState& m_state;
    std::function<void()> m_changed;
};
