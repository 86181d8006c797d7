#pragma once
// The "Export Database" window: writes the log as CVexport.db packed into CVexport.zip.
#include <QLabel>
#include <QLineEdit>
#include <string>

#include "platform/folderdialog.h"
#include "platform/form.h"
#include "platform/styledbutton.h"

// The exchange files between installations.
extern const char* const ExportDbName;   // "CVexport.db"
extern const char* const ExportZipName;  // "CVexport.zip"

// Why a folder text cannot name the folder of the exchange files, `role` naming its use ("export
// folder"); empty when it can. An empty or relative text would land wherever the program runs.
std::string FolderFault(const std::string& text, const std::string& role);
// A folder text as a folder prefix, ending with the separator.
std::string AsFolder(const std::string& text);

class Texportfrm : public plat::Form {
    Q_OBJECT
public:
    Texportfrm();

    void FormShow() override;
    void dirbtnClick();
    void exportbtnClick();
    void cancelbtnClick();
    // Writes the archive into the folder; answers the result message.
    std::string writeArchive(const std::string& folder);

    QLabel* Label1;
    QLineEdit* dbfiletxt;  // shows the export folder; what is typed there is never read
    plat::StyledButton* dirbtn;
    plat::FolderDialog opendir{this};
    QLabel* Label2;
    plat::StyledButton* exportbtn;
    plat::StyledButton* cancelbtn;
};

extern Texportfrm* exportfrm;
