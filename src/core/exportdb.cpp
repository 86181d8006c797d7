#include "core/exportdb.h"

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

std::string AsFolder(const std::string& text) {
    return plat::WithTrailingSeparator(fs::path(text).is_relative() ? progdir + text : text, pathsep);
}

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

// The new archive is complete before it replaces the old one, so a failure (a full disk) keeps the
// previous export and leaves no half-made file.
void Texportfrm::exportbtnClick() {
    const std::string folder = AsFolder(exportdir);
    const std::string zip = folder + ExportZipName, db = folder + ExportDbName, newDb = db + ".new";
    std::error_code ec;
    fs::remove(newDb, ec);
    const auto dropNewDb = qScopeGuard([&] { fs::remove(newDb, ec); });
    try {
        dm->ndb.execute("vacuum main into " + SqlText(newDb) + ";");
        plat::WriteZip(zip, {{newDb, ExportDbName}});
    } catch (const plat::Error& e) {
        throw plat::Error("Cannot export the log to " + zip + ": " + e.what() + ". The previous export is kept.");
    }
    // A database left by an import is older than the archive now beside it.
    fs::remove(db, ec);
    warnfrm->msglbl->setText(toQ("Created " + zip));
    warnfrm->Show();
    Close();
}

void Texportfrm::cancelbtnClick() { Close(); }
