#pragma once
// The "DB download path" dialog: asks for the folder the ULS archives are downloaded into.
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "platform/form.h"
#include "platform/styledbutton.h"

class Tpathfrm : public plat::Form {
    Q_OBJECT
public:
    Tpathfrm();

    QLabel* Label1;
    QLineEdit* pathtxt;
    QToolButton* pathbtn;
    QFileDialog* dirdlg;
    QLabel* Label2;
    plat::StyledButton* okbtn;

    void FormShow() override;
    void pathbtnClick();
    // Stores the folder, with a separator at its end, in the configuration and saves it. An empty
    // text stores nothing: "/" would make the root folder the download folder.
    void okbtnClick();
};

extern Tpathfrm* pathfrm;
