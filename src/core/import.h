#pragma once
// The "Import DB" window: merges the log exported by another installation into this one.
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <string>
#include <vector>

#include "platform/dataset.h"
#include "platform/folderdialog.h"
#include "platform/form.h"
#include "platform/styledbutton.h"

// The folder last chosen with the search button, or the line of imp.dat read at the last showing.
extern std::string lastimpdir;

class Timpdb : public plat::Form {
    Q_OBJECT
public:
    Timpdb();

    void FormShow() override;
    void FormActivate() override;
    void srchbtnClick();
    void closebtnClick();
    void startbtnClick();

    QLabel* Label1;
    QLineEdit* dbtxt;  // the import folder
    plat::StyledButton* srchbtn;
    plat::FolderDialog dir{this};
    QLabel *Label2, *Label3, *Label4, *Label5;
    QLabel *mcnt, *ncnt, *scnt, *ccnt;          // rows read per table
    QLabel *memlbl, *netlbl, *seslbl, *chklbl;  // progress, hidden until their table is read
    QWidget* Panel1;
    plat::StyledButton* startbtn;
    plat::StyledButton* closebtn;

    plat::Connection impdb;  // the exported database being imported
    plat::Query imp{impdb, "imp"};
    // The log's check-ins without the row rules, so that they keep the archive's values; it exists
    // only while an import runs.
    std::unique_ptr<plat::Table> chk;

private:
    struct Phase;
    static const std::vector<Phase>& Phases();
    bool unpack(const std::string& folder);
    void openSource(const std::string& file);
    void openPhase(const Phase& phase);
    void mergeAll();
    struct Merge;
    std::shared_ptr<void> holdOtherWork();
    void mergeTable(const Phase& phase, plat::Table& target, QLabel* progress, QLabel* count);
    void closeSource();
    std::string storeMerge(const std::string& failure);
    void hideProgress();
};

extern Timpdb* impdb;
