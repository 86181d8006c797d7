#pragma once
// The notice shown while the license import works; its owner closes it.
#include <QLabel>

#include "platform/form.h"

class Tbusyfrm : public plat::Form {
public:
    Tbusyfrm();

    QLabel* Label1;

    void FormShow() override;
};

extern Tbusyfrm* busyfrm;
