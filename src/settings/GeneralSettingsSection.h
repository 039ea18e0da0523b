// The General tab of the settings: three stored-only switches, the age from which downloads and
// screenshots count as old, the size of the Similar Photos print cache with "Clear", and the
// folders every scan leaves alone. The cache is read and cleared on a worker; until its answer the
// size shows "0 B" and "Clear" is disabled, and an answer for a tab that is gone is dropped.
// Built by SettingsView each time the tab is selected.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <vector>

class AppSettings;
class FolderPicker;
class PaintedButton;
class PopUpPicker;
class QLabel;
class QVBoxLayout;
namespace SettingsComponents {
class ToggleRow;
}

class GeneralSettingsSection : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("General");
    static inline const QString kDescription = QStringLiteral("Configure how Mirel's Reradaz displays information and behaves.");
    static inline const QString kCacheSubtitle = QStringLiteral("Vision feature prints that make Similar Photos rescans instant · ");
    static inline const QString kClear = QStringLiteral("Clear");
    static inline const QString kAddFolder = QStringLiteral("Add Folder…");
    static inline const QString kRemoveTooltip = QStringLiteral("Remove from exclusions");
    // A chosen folder whose name the stored text cannot give back (not UTF-8).
    static inline const QString kUnstorableFolder =
        QStringLiteral("This folder's name can't be stored. Rename it, or exclude a folder above it.");

    GeneralSettingsSection(AppSettings& settings, FolderPicker& picker, QWidget* parent = nullptr);

    uint64_t cacheSize() const { return cacheSize_; }
    // Whether a size read (or a clear and read) is on its way.
    bool isReadingCache() const { return reading_; }
    QString cacheSubtitle() const;
    PaintedButton* clearButton() const { return clear_; }
    PaintedButton* addFolderButton() const { return addFolder_; }
    // The three switch rows in order: binary units, hidden files, launch at login.
    const std::vector<SettingsComponents::ToggleRow*>& switchRows() const { return switches_; }
    PopUpPicker* agePicker() const { return agePicker_; }
    // The folder rows' paths as shown, and each row's remove button.
    QStringList shownFolders() const;
    std::vector<PaintedButton*> removeButtons() const;

    // "Add Folder…": asks the picker and adds each chosen folder whose stored text names it; for
    // any other, the alert says why it was not added.
    void addExclusion();
    // The alert on screen, if any.
    QMessageBox* alert() const { return alert_; }

signals:
    // A size answer was applied.
    void cacheSizeRead();

protected:
    void showEvent(QShowEvent*) override;

private:
    QWidget* settingCard(const QString& icon, const QColor& color, const QString& title, const QString& subtitle,
                         QWidget* control);
    void readCacheSize(bool clearFirst);
    void showCacheSize();
    void refresh();
    void rebuildFolderRows();

    AppSettings& settings_;
    FolderPicker& picker_;
    uint64_t cacheSize_ = 0;
    bool reading_ = false;
    uint64_t generation_ = 0;

    std::vector<SettingsComponents::ToggleRow*> switches_;
    PopUpPicker* agePicker_ = nullptr;
    QLabel* cacheSubtitle_ = nullptr;
    PaintedButton* clear_ = nullptr;
    PaintedButton* addFolder_ = nullptr;
    QWidget* folderList_ = nullptr;
    QVBoxLayout* folderColumn_ = nullptr;
    QStringList shownPaths_;
    QPointer<QMessageBox> alert_;
};
