/*
 * Asks for the folder downloads go into and stores it in the configuration. On showing, the text
 * holds cfg.dldir, or cfg.expdir when that is empty; the folder button fills it with a picked
 * directory plus the separator; OK adds a missing separator, saves and closes.
 */
#include "fcc/dlpath.h"

#include <QStyle>

#include "base/globals.h"
#include "platform/colours.h"
#include "platform/qtext.h"
#include "platform/widgets.h"

using plat::fromQ;
using plat::toQ;

Tpathfrm* pathfrm = nullptr;

Tpathfrm::Tpathfrm() : Form("DB download path", 600, 230) {
    Label1 = new QLabel("Download Path", this);
    Label1->setGeometry(24, 20, 200, 24);
    pathtxt = new QLineEdit(this);
    pathtxt->setGeometry(24, 48, 500, 32);
    pathbtn = new QToolButton(this);
    pathbtn->setGeometry(532, 48, 44, 32);
    pathbtn->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    dirdlg = new QFileDialog(this, "Download Path");
    dirdlg->setFileMode(QFileDialog::Directory);
    dirdlg->setOption(QFileDialog::ShowDirsOnly);
    // A directory picker showing folders only, using Qt's own dialog instead of the platform's.
    dirdlg->setOption(QFileDialog::DontUseNativeDialog);

    Label2 = new QLabel("Verify or select a new folder to download the file into. This defaults to your database "
                        "export path if this is empty.",
                        this);
    Label2->setGeometry(24, 94, 400, 110);
    Label2->setWordWrap(true);
    Label2->setMargin(8);
    plat::SetBackground(Label2, plat::colour::Yellow);
    plat::SetTextColour(Label2, Qt::black);

    okbtn = plat::NewButton("OK", plat::Picture::Check, {456, 160, 120, 40}, this);
    plat::OnClick(pathbtn, [this] { pathbtnClick(); });
    plat::OnClick(okbtn, [this] { okbtnClick(); });
}

void Tpathfrm::FormShow() {
    const std::string dldir = cfg.dldir.str();
    pathtxt->setText(toQ(dldir.empty() ? cfg.expdir.str() : dldir));
}

void Tpathfrm::pathbtnClick() {
    // A cancelled picker, or one returning nothing, leaves the text unchanged.
    if (dirdlg->exec() == QDialog::Accepted && !dirdlg->selectedFiles().isEmpty())
        pathtxt->setText(toQ(fromQ(dirdlg->selectedFiles().first()) + pathsep));
}

void Tpathfrm::okbtnClick() {
    std::string path = fromQ(pathtxt->text());
    if (!path.empty()) {
        if (!path.ends_with(pathsep)) path += pathsep;
        pathtxt->setText(toQ(path));
        const TCfgText previous = cfg.dldir;
        cfg.dldir.set(path);
        try {
            // If saving throws, the old folder is put back and the exception goes on to the
            // caller, so Close is never reached and the dialog stays open.
            EnsureFoldersAndSaveConfig();
        } catch (...) {
            // A folder that could not be made is not kept as if it had been saved.
            cfg.dldir = previous;
            throw;
        }
    }
    Close();
}
