/*
 * Supplies the standard FolderPicker: a single function-local DialogFolderPicker that runs a
 * modal, non-native folder dialog allowing several selections and returns the chosen paths, or
 * nullopt when the dialog is not accepted.
 */
#include "settings/FolderPicker.h"

#include <QAbstractItemView>
#include <QFileDialog>

namespace {
class DialogFolderPicker final : public FolderPicker {
public:
    std::optional<QStringList> chooseFolders(QWidget* parent) override
    {
        // Parented to the caller's top-level window; a null caller gives an unparented dialog.
        QFileDialog dialog(parent ? parent->window() : nullptr, kMessage);
        // The item views adjusted below are the dialog's own widgets, which exist only in the
        // non-native dialog.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setLabelText(QFileDialog::Accept, kPrompt);
        dialog.setWindowModality(Qt::ApplicationModal);
        // The folder dialog picks one folder unless its views allow more.
        for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>())
            if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView"))
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.selectedFiles();
    }
};
}  // namespace

FolderPicker& FolderPicker::standard()
{
    // Built on first use and shared by every caller.
    static DialogFolderPicker picker;
    return picker;
}
