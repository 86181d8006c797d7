/*
 * Builds the group's radio buttons into a grid and keeps them in one button group whose ids are
 * the items' positions, so the checked id, the button lookup and the change signal all speak in
 * item indexes.
 */
#include "platform/radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include "platform/qtext.h"

namespace plat {

RadioGroup::RadioGroup(const std::string& caption, const std::vector<std::string>& items, int columns,
                       QWidget* parent)
    : QGroupBox(toQ(caption), parent), buttons_(new QButtonGroup(this)) {
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        auto* button = new QRadioButton(toQ(items[static_cast<std::size_t>(i)]), this);
        // The id is the item's position: the checked id reads back as the item index.
        buttons_->addButton(button, i);
        // Row by row: with 3 columns, item 4 lands in row 1, column 1.
        grid->addWidget(button, i / columns, i % columns);
    }
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // A change of choice toggles the old button off and the new one on; only the one turned on
        // is reported.
        if (checked) emit itemIndexChanged(id);
    });
}

int RadioGroup::itemIndex() const { return buttons_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    if (QAbstractButton* b = buttons_->button(index)) {
        b->setChecked(true);
        return;
    }
    // No item: a button group keeps one checked unless exclusivity is lifted for the moment.
    if (QAbstractButton* checked = buttons_->checkedButton()) {
        buttons_->setExclusive(false);
        checked->setChecked(false);
        buttons_->setExclusive(true);
    }
}

int RadioGroup::count() const { return static_cast<int>(buttons_->buttons().size()); }

QRadioButton* RadioGroup::item(int index) const { return qobject_cast<QRadioButton*>(buttons_->button(index)); }

}  // namespace plat
