#pragma once
// The folder chooser dialog. Tests replace the chooser so that no real dialog ever blocks them.
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace plat {

class FolderDialog {
public:
    explicit FolderDialog(QWidget* owner) : owner_(owner) {}

    std::string Title;
    std::string InitialDir;
    std::string FileName;  // the chosen folder, as the chooser returns it

    // Shows the chooser; answers false when the user cancels, leaving FileName as it was.
    bool Execute();

private:
    QWidget* owner_;
};

// Answers the chosen folder, or nullopt for a cancel.
using FolderChooser = std::function<std::optional<std::string>(const FolderDialog&)>;
// Replaces the chooser for every FolderDialog; nullptr brings back the real dialog.
void SetFolderChooser(FolderChooser chooser);

// The folder followed by the separator unless it already ends with it; no folder stays empty.
std::string WithTrailingSeparator(const std::string& folder, const std::string& separator);

}  // namespace plat
