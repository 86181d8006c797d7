/*
 * Runs a folder chooser and records its answer. The chooser set by SetFolderChooser is used when
 * there is one; otherwise Qt's directory dialog opens.
 */
#include "platform/folderdialog.h"

#include <QFileDialog>

#include "platform/qtext.h"

namespace plat {

namespace {

FolderChooser chooser;

std::optional<std::string> RealDialog(QWidget* owner, const FolderDialog& d) {
    const QString folder = QFileDialog::getExistingDirectory(owner, toQ(d.Title), toQ(d.InitialDir));
    // Qt answers an empty path when the dialog is cancelled.
    if (folder.isEmpty()) return std::nullopt;
    return fromQ(folder);
}

}  // namespace

bool FolderDialog::Execute() {
    const std::optional<std::string> folder = chooser ? chooser(*this) : RealDialog(owner_, *this);
    if (!folder) return false;
    FileName = *folder;
    return true;
}

void SetFolderChooser(FolderChooser c) { chooser = std::move(c); }

std::string WithTrailingSeparator(const std::string& folder, const std::string& separator) {
    // With separator "/", "/home" becomes "/home/", "/home/" stays as it is, and "" stays "".
    return folder.empty() || folder.ends_with(separator) ? folder : folder + separator;
}

}  // namespace plat
