#pragma once
// The main window, where sessions are run and check-ins are logged; and the program's start-up.
#include <QStringList>
#include <memory>

#include "platform/form.h"

class Tmainfrm : public plat::Form {
    Q_OBJECT
public:
    Tmainfrm();

    void FormCreate() override;
    void FormShow() override;

    // Deletes net.db, net.cfg and fcc.db from the data folder.
    void ResetDataFiles();

    // Sends the operator back to the quick-search box: focus while the Check Ins page shows, its
    // whole text selected in every case. Nearly every command ends with it.
    void ReturnToQuickSearch();

private:
    // The first-run gate: asks for the configuration when it must be completed; answers false when
    // the program must end.
    bool ConfigGate();
};

extern Tmainfrm* mainfrm;

// The help file the windows name; it is not part of the system (F1 shows a note instead).
extern const char* const HelpFile;

// Creates the data module and every window once, in the fixed start-up order, from the command line
// `args` (without the program name). DestroyForms frees them again in reverse order.
void CreateForms(const QStringList& args);
void DestroyForms();
