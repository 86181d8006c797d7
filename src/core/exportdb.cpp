#include "core/exportdb.h"

#include <unistd.h>

#include <QScopeGuard>
#include <QStyle>
#include <filesystem>
#include <system_error>

#include "base/globals.h"
#include "core/data.h"
#include "core/warning.h"
#include "platform/colours.h"
#include "platform/errors.h"
#include "platform/qtext.h"
#include "platform/widgets.h"
#include "platform/zip.h"

namespace fs = std::filesystem;
using plat::toQ;

Texportfrm* exportfrm = nullptr;

const char* const ExportDbName = "CVexport.db";
const char* const ExportZipName = "CVexport.zip";

std::string FolderFault(const std::string& text, const std::string& role) {
    if (text.empty()) return "No " + role + " is given";
    if (fs::path(text).is_relative()) return "The " + role + " " + text + " is not a full folder path";
    return "";
}

std::string AsFolder(const std::string& text) { return plat::WithTrailingSeparator(text, pathsep); }

namespace {

// A text as an SQL string literal.
std::string SqlText(const std::string& s) {
    std::string quoted = "'";
    for (char c : s) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

Texportfrm::Texportfrm() : Form("Export Database", 600, 300) {
    Label1 = new QLabel("Export Path", this);
    Label1->move(16, 16);
    plat::SetBold(Label1);

    dbfiletxt = new QLineEdit(this);
    dbfiletxt->setGeometry(16, 44, 500, 33);

    dirbtn = plat::NewButton("", plat::Picture::None, {528, 44, 56, 33}, this);
    dirbtn->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    opendir.Title = "Export folder";

    Label2 = new QLabel(
        "Database will be exported to the chosen folder as CVexport.db. Any existing exported "
        "database file will be replaced.",
        this);
    Label2->setGeometry(16, 100, 568, 96);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    plat::SetBold(Label2);
    plat::SetBackground(Label2, plat::colour::Yellow);

    exportbtn = plat::NewButton("Export", plat::Picture::Check, {150, 236, 130, 33}, this);
    cancelbtn = plat::NewButton("Cancel", plat::Picture::Cross, {320, 236, 130, 33}, this);

    plat::OnClick(dirbtn, [this] { dirbtnClick(); });
    plat::OnClick(exportbtn, [this] { exportbtnClick(); });
    plat::OnClick(cancelbtn, [this] { cancelbtnClick(); });
    setCancelButton(cancelbtn);
}

void Texportfrm::FormShow() { dbfiletxt->setText(toQ(exportdir)); }

void Texportfrm::dirbtnClick() {
    opendir.InitialDir = exportdir;
    if (!opendir.Execute()) return;
    dbfiletxt->setText(toQ(opendir.FileName));
    exportdir = plat::WithTrailingSeparator(opendir.FileName, pathsep);
    cfg.expdir.set(exportdir);
    EnsureFoldersAndSaveConfig();
}

// The result is shown without waiting, a failure as well as a success.
void Texportfrm::exportbtnClick() {
    // No folder is in use when the configured one could not be made at start-up: that one is needed.
    const std::string folder = exportdir.empty() ? cfg.expdir.str() : exportdir;
    warnfrm->msglbl->setText(toQ(writeArchive(folder)));
    warnfrm->Show();
    Close();
}

// The new archive is complete before it replaces the old one, so a failure (a full disk) keeps the
// previous export and leaves no half-made file.
std::string Texportfrm::writeArchive(const std::string& folder) {
    const std::string dir = AsFolder(folder);
    const std::string zip = dir + ExportZipName, db = dir + ExportDbName, newDb = db + ".new";
    const std::string failed = "FAILED to create " + zip + ". ";
    std::error_code ec;
    std::string fault = FolderFault(folder, "export folder");
    // A folder on a stick that is not plugged in, or a link to nothing.
    if (fault.empty() && !fs::is_directory(folder, ec)) fault = "The export folder " + dir + " does not exist";
    // A read-only folder or medium: said as such, not as a database that cannot be opened.
    if (fault.empty() && ::access(dir.c_str(), W_OK) != 0)
        fault = "The export folder " + dir + " cannot be written (" + std::generic_category().message(errno) + ")";
    if (!fault.empty()) return failed + fault + ". Nothing was written.";

    const bool previous = fs::exists(zip, ec);
    const auto dropNewDb = [&] {
        for (const std::string& f : {newDb, newDb + "-journal"}) fs::remove(f, ec);
    };
    dropNewDb();
    const auto dropped = qScopeGuard(dropNewDb);
    std::string step = "Cannot copy the log: ";
    try {
        dm->ndb.execute("vacuum main into " + SqlText(newDb) + ";");
        step.clear();  // the zip writer's errors name themselves
        plat::WriteZip(zip, {{newDb, ExportDbName}});
    } catch (const plat::Error& e) {
        return failed + step + e.what() + "." + (previous ? " The previous export is kept." : "");
    }
    // A database left by an import is older than the archive now beside it.
    fs::remove(db, ec);
    return "Created " + zip;
}

void Texportfrm::cancelbtnClick() { Close(); }
