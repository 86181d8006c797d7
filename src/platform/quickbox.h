#pragma once
// The quick-search box: an editable combo box whose entries stay sorted and whose typed text is
// completed to the first entry that begins with it.
#include <QComboBox>
#include <QKeyEvent>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class QuickBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int DropDownRows = 21;

    // `prompt` shows while the box is empty and as its hint.
    QuickBox(const std::string& prompt, QWidget* parent = nullptr);

    // Puts the entry in its sorted place (by the whole text, ignoring letter case) and answers
    // that place.
    int addEntry(const std::string& entry);
    // Adds them all in their sorted places at once, as fast for thousands as for one.
    void addEntries(const std::vector<std::string>& entries);
    // Removes every entry and the text.
    void clearAll();
    std::string entry(int index) const;

    std::string text() const;
    void setText(const std::string& text);
    void selectAllText();

    // The entry the text is: the one completion or a pick made it; -1 when the text is none.
    int itemIndex() const;
    // Shows entry `index` (-1: no entry, empty text).
    void setItemIndex(int index);

    // Character keys typed into the box reach this first (Enter is 13); setting the key to 0
    // swallows it.
    std::function<void(int& key)> OnKeyPress;

    // While held, keys typed into the box wait; when the hold ends they reach the box in the order
    // typed, as if typed then (an Enter among them acts through OnKeyPress as usual).
    void holdKeys();
    void releaseKeys();

    void hidePopup() override;

signals:
    // A mouse click into the text, or an entry picked from the list.
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void complete(const QString& typed);
    // Hands a character key to OnKeyPress; answers whether it was swallowed.
    bool previewKey(QKeyEvent* key);

    bool holding_ = false;
    std::deque<std::unique_ptr<QKeyEvent>> heldKeys_;
    bool deleting_ = false;     // the current edit comes from Backspace or Delete
    bool popupClosing_ = false; // the list has just closed; a pick follows at once if there is one
};

}  // namespace plat
