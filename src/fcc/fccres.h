#pragma once
// The "Multi Result" window: the hits of a name search, one line each, to pick one from.
#include <QObject>
#include <optional>
#include <string>

#include "platform/form.h"
#include "platform/styledbutton.h"

class QGroupBox;
class QLabel;
class QModelIndex;
class QTableView;
class QWidget;
class HitList;

class Tresfrm : public plat::Form {
    Q_OBJECT
public:
    Tresfrm();

    QGroupBox* GroupBox1;
    QTableView* rgrid;  // "Name", "FRN", "CallSign", "Use", "license#"; every hit, read as it comes into view
    QWidget* Panel1;
    plat::StyledButton* closebtn;
    QLabel* Label1;
    QLabel* recnum;
    int rescount = 0;  // hits of the name search's query

    // Lists the hits of the name search's query, to be shown, and answers their count.
    int ListHits();
    void rgridClick(const QModelIndex& cell);
    void closebtnClick();

    // The hit chosen in the last showing: the highlighted one, else the last one. The first hit is 1.
    int chosenHit() const;
    // How many hits the list holds in memory now.
    int hitsRead() const;
    // The hit id (NameHitId) of a hit, read when the list does not hold it; empty when it is gone.
    std::optional<std::string> hitId(int hit) const;

private:
    HitList* hits_;
};

extern Tresfrm* resfrm;
