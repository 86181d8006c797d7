#pragma once
// A framed group of radio buttons with a caption; one item is chosen at a time.
#include <QGroupBox>
#include <string>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace plat {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    // The items are laid out in `columns` columns, filled row by row.
    RadioGroup(const std::string& caption, const std::vector<std::string>& items, int columns, QWidget* parent);

    // The chosen item, or -1 when none is.
    int itemIndex() const;
    void setItemIndex(int index);
    int count() const;
    QRadioButton* item(int index) const;

signals:
    void itemIndexChanged(int index);

private:
    QButtonGroup* buttons_;
};

}  // namespace plat
