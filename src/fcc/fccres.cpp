#include "fcc/fccres.h"

#include <QAbstractTableModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/utils.h"
#include "fcc/fcc.h"
#include "fcc/licensestore.h"
#include "platform/colours.h"
#include "platform/messages.h"
#include "platform/qtext.h"
#include "platform/widgets.h"

Tresfrm* resfrm = nullptr;

// The hits of a query, read forward from it a batch at a time as the grid scrolls to them and kept.
// A name search may hit every licensee: nothing is read before it is wanted, and what was read is
// held compactly.
class HitList : public QAbstractTableModel {
public:
    static constexpr int Batch = 200;

    explicit HitList(QObject* parent) : QAbstractTableModel(parent) {}

    // Starts over on the query's rows, `total` of them, each listed with the service word `use`.
    void reset(plat::Query* query, int total, std::string use) {
        beginResetModel();
        query_ = query;
        total_ = total;
        use_ = std::move(use);
        text_.clear();
        ends_.clear();
        rows_ = 0;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return plat::toQ(cell(index.row(), index.column()));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const titles[] = {"Name", "FRN", "CallSign", "Use", "license#"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 5) return {};
        return QString(titles[section]);
    }

    bool canFetchMore(const QModelIndex& parent) const override {
        return !parent.isValid() && rows_ < total_ && query_ && query_->active();
    }

    // The grid asks for more as it scrolls: a failing read is reported here and ends the list.
    void fetchMore(const QModelIndex& parent) override {
        if (canFetchMore(parent) && !plat::Guard([this] { readBatch(); })) total_ = rows_;
    }

    // The hit id of a row read, which names its licensee's row.
    std::string hitId(int row) const { return stored(row, 4); }

private:
    static constexpr std::size_t Kept = 5;  // name, frn, callsign, licenseid, hit id

    // The query stands on the last row read: it walks on from there.
    void readBatch() {
        const int want = std::min(Batch, total_ - rows_);
        plat::Query& q = *query_;
        const plat::Field* fields[Kept] = {&q.fieldByName("name"), &q.fieldByName("frn"),
                                           &q.fieldByName("callsign"), &q.fieldByName("licenseid"),
                                           &q.fieldByName(NameHitId)};
        std::vector<std::array<std::string, Kept>> batch;
        q.moveTo(rows_);
        // At the end of the result the query stays on its last row, so its number tells.
        while (int(batch.size()) < want && q.recNo() == rows_ + int(batch.size()) + 1) {
            auto& row = batch.emplace_back();
            for (std::size_t c = 0; c < Kept; ++c) row[c] = fields[c]->asString();
            if (int(batch.size()) < want) q.next();
        }
        // The table changed under the count: list what is there.
        if (batch.empty()) {
            total_ = rows_;
            return;
        }
        beginInsertRows({}, rows_, rows_ + int(batch.size()) - 1);
        for (const auto& row : batch)
            for (const std::string& value : row) {
                text_ += value;
                ends_.push_back(text_.size());
            }
        rows_ += int(batch.size());
        endInsertRows();
    }

    std::string cell(int row, int column) const {
        if (column == 3) return row >= 0 && row < rows_ ? use_ : std::string();
        return stored(row, std::size_t(column < 3 ? column : 3));
    }

    std::string stored(int row, std::size_t i) const {
        if (row < 0 || row >= rows_) return {};
        const std::size_t k = std::size_t(row) * Kept + i;
        const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
        return text_.substr(begin, ends_[k] - begin);
    }

    plat::Query* query_ = nullptr;
    int total_ = 0;
    int rows_ = 0;  // read so far
    std::string use_;
    // The kept values end to end: ends_[Kept * row + i] is where value i of the row ends in text_.
    std::string text_;
    std::vector<std::size_t> ends_;
};

Tresfrm::Tresfrm() : Form("Multi Result", 700, 500) {
    GroupBox1 = new QGroupBox("Multiple Responses", this);
    GroupBox1->setGeometry(8, 8, 684, 396);
    rgrid = new QTableView(GroupBox1);
    rgrid->setGeometry(10, 26, 664, 360);
    hits_ = new HitList(rgrid);
    rgrid->setModel(hits_);
    rgrid->verticalHeader()->hide();
    rgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    rgrid->setSelectionMode(QAbstractItemView::SingleSelection);
    rgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int column = 0;
    for (int width : {400, 250, 200, 300, 200}) rgrid->setColumnWidth(column++, width);

    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, 412, 700, 88);
    closebtn = plat::NewButton("Close", plat::Picture::Check, {16, 22, 120, 40}, Panel1);
    Label1 = new QLabel("Click any entry then click the Close button to display detail.", Panel1);
    Label1->setGeometry(150, 10, 380, 26);
    plat::SetBackground(Label1, plat::colour::Yellow);
    recnum = new QLabel(Panel1);
    recnum->setGeometry(150, 48, 380, 26);

    plat::Connect(rgrid, &QTableView::clicked, this, [this](const QModelIndex& cell) { rgridClick(cell); });
    plat::OnClick(closebtn, [this] { closebtnClick(); });
}

void Tresfrm::FormShow() {
    plat::Query& q = *licstore.lookup;
    rescount = q.recordCount();
    recnum->setText(plat::toQ(IntToText(rescount) + " records"));
    clicked_ = 0;
    hits_->reset(&q, rescount, ServiceWord());
    hits_->fetchMore({});
}

void Tresfrm::rgridClick(const QModelIndex& cell) {
    if (cell.isValid()) clicked_ = cell.row() + 1;
}

int Tresfrm::hitsRead() const { return hits_->rowCount(); }

std::optional<std::string> Tresfrm::hitId(int hit) const {
    if (hit < 1 || hit > hitsRead()) return std::nullopt;
    return hits_->hitId(hit - 1);
}

void Tresfrm::closebtnClick() { Close(); }
