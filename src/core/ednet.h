#pragma once
// The "Edite Net Meeting" window: edits the current net row.
#include "core/addnet.h"

class Tednetfrm : public NetRowForm {
    Q_OBJECT
public:
    Tednetfrm();

    plat::RadioGroup* srvbox;

    void FormShow() override;
    void savebtnClick() override;
};

extern Tednetfrm* ednetfrm;
