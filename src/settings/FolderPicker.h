// Asks the user for folders to exclude from scans: the General tab's "Add Folder…". The standard
// picker is the toolkit's own folder dialog (several folders, accept label "Exclude", the message as
// its title, application-modal); tests hand the tab a fake. Main thread only.
#pragma once

#include <QStringList>
#include <optional>

class QWidget;

class FolderPicker {
public:
    static inline const QString kPrompt = QStringLiteral("Exclude");
    static inline const QString kMessage = QStringLiteral("Choose folders to exclude from all scans");

    virtual ~FolderPicker() = default;
    // The chosen folders' paths in the order the picker gives them; none when cancelled.
    virtual std::optional<QStringList> chooseFolders(QWidget* parent) = 0;

    static FolderPicker& standard();
};
