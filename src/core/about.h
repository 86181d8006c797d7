/*
 * Declares the about form, its label, Close button and global pointer.
 */
#pragma once
// The about box.
#include <QLabel>
#include <QPushButton>

#include "platform/form.h"

class Taboutfrm : public plat::Form {
public:
    Taboutfrm();

    QLabel* Label1;
    QPushButton* closebtn;

    void closebtnClick();
};

extern Taboutfrm* aboutfrm;
