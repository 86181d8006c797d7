#include "fcc/fccres.h"

#include <QAbstractTableModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "base/utils.h"
#include "fcc/fcc.h"
#include "fcc/licensestore.h"
#include "platform/colours.h"
#include "platform/messages.h"
#include "platform/qtext.h"
#include "platform/tableaccess.h"
#include "platform/widgets.h"

Tresfrm* resfrm = nullptr;

// The hits of a name search in pages of rows, each read when the grid comes to it. The list counts
// every hit, so that the keyboard and the scroll bar reach its end, yet holds only the pages last
// shown: a search may hit every licensee. A page is read from the nearest page read before it, or
// from either end of the hits, by row id, so reaching the last hit reads no more than the rows
// after it.
class HitList : public QAbstractTableModel {
public:
    static constexpr int Batch = 200;
    static constexpr std::size_t KeptPages = 64;
    static constexpr std::int64_t Lowest = std::numeric_limits<std::int64_t>::min(),
                                  Highest = std::numeric_limits<std::int64_t>::max();

    explicit HitList(QObject* parent) : QAbstractTableModel(parent) {}

    // Starts over on the query's hits, each listed with the service word `use`, and answers their
    // count. The first page is read before the rest are counted from its last hit on: each row of the
    // table is matched once, as by a count alone.
    int reset(const plat::Query* query, std::string use) {
        beginResetModel();
        query_ = query;
        total_ = 0;
        use_ = std::move(use);
        pages_.clear();
        bounds_.clear();
        lastRowId_.reset();
        try {
            std::vector<Hit> first = select(true, Lowest, Batch, 0);
            total_ = int(first.size()) == Batch ? Batch + countAfter(first.back()) : int(first.size());
            keep(0, std::move(first));
        } catch (...) {
            endResetModel();
            throw;
        }
        endResetModel();
        return total_;
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : total_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const Hit* hit = at(index.row());
        if (!hit) return {};
        return plat::toQ(index.column() == 3 ? use_ : (*hit)[std::size_t(index.column() < 3 ? index.column() : 3)]);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const titles[] = {"Name", "FRN", "CallSign", "Use", "license#"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 5) return {};
        return QString(titles[section]);
    }

    // The hit id of a row, which names its licensee's row; empty when the hit is gone from the table.
    std::optional<std::string> hitId(int row) const {
        const Hit* hit = at(row);
        if (!hit) return std::nullopt;
        return (*hit)[4];
    }

    // Hits held in memory now.
    int held() const {
        std::size_t n = 0;
        for (const auto& [page, rows] : pages_) n += rows.hits.size();
        return int(n);
    }

private:
    using Hit = std::array<std::string, 5>;  // name, frn, callsign, licenseid, hit id
    struct Page {
        std::vector<Hit> hits;
        std::uint64_t used = 0;
    };

    const Hit* at(int row) const {
        if (row < 0 || row >= total_) return nullptr;
        const Page& page = pageOf(row / Batch);
        const std::size_t i = std::size_t(row % Batch);
        return i < page.hits.size() ? &page.hits[i] : nullptr;
    }

    const Page& pageOf(int page) const {
        auto found = pages_.find(page);
        if (found == pages_.end()) {
            if (pages_.size() >= KeptPages) forgetLeastUsed();
            found = keep(page, read(page));
        }
        found->second.used = ++uses_;
        return found->second;
    }

    // Holds a page read, and the row ids it spans for the reads of pages near it.
    std::map<int, Page>::iterator keep(int page, std::vector<Hit> hits) const {
        if (!hits.empty()) bounds_[page] = {TextToInt64(hits.front()[4]), TextToInt64(hits.back()[4])};
        return pages_.insert_or_assign(page, Page{std::move(hits), ++uses_}).first;
    }

    void forgetLeastUsed() const {
        pages_.erase(std::min_element(pages_.begin(), pages_.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        }));
    }

    // The grid asks while it paints: a failing read is reported once painting is over, and the page
    // stays empty.
    std::vector<Hit> read(int page) const {
        try {
            return readRows(page);
        } catch (const std::exception& e) {
            QTimer::singleShot(0, [message = std::string(e.what())] { plat::ReportError(message); });
        }
        return {};
    }

    std::vector<Hit> readRows(int page) const {
        const int first = page * Batch, end = std::min(total_, first + Batch);
        // The nearest page read on either side, or the ends of the hits.
        int before = -1, after = total_;
        std::int64_t beforeId = Lowest, afterId = Highest;
        if (auto below = bounds_.lower_bound(page); below != bounds_.begin()) {
            --below;
            before = (below->first + 1) * Batch - 1;
            beforeId = below->second.second;
        }
        if (auto above = bounds_.upper_bound(page); above != bounds_.end()) {
            after = above->first * Batch;
            afterId = above->second.first;
        }
        const int skip = first - before - 1;
        const bool onward = after < total_ || bounds_.empty()
                                ? skip <= after - end
                                : OnwardBeforeEnd(skip, before < 0 ? 0 : beforeId, end - before - 1);
        return onward ? select(true, beforeId, end - first, skip) : select(false, afterId, end - first, after - end);
    }

    // `count` hits after (`onward`) or before the row `fromId`, past the `skip` nearest to it, in row order.
    std::vector<Hit> select(bool onward, std::int64_t fromId, int count, int skip) const {
        plat::Query q(*licstore.connection, "hitpage");
        q.sql = "select * from (" + query_->sql + ") where " + NameHitId + (onward ? " > ?" : " < ?") + " order by " +
                NameHitId + (onward ? "" : " desc") + " limit ? offset ?";
        q.params = query_->params;
        q.params.insert(q.params.end(), {fromId, std::int64_t(count), std::int64_t(skip)});
        const char* const columns[] = {"name", "frn", "callsign", "licenseid", NameHitId};
        std::vector<Hit> hits;
        for (q.open(); !q.eof(); q.next()) {
            Hit& hit = hits.emplace_back();
            for (std::size_t c = 0; c < hit.size(); ++c) hit[c] = q.fieldByName(columns[c]).asString();
        }
        if (!onward) std::reverse(hits.begin(), hits.end());
        return hits;
    }

    int countAfter(const Hit& hit) const {
        plat::Query q(*licstore.connection, "hitcount");
        q.sql = "select count(*) from (" + query_->sql + ") where " + NameHitId + " > ?";
        q.params = query_->params;
        q.params.emplace_back(TextToInt64(hit[4]));
        q.open();
        return int(TextToInt64(q.fields().front()->asString()));
    }

    // Whether reading on past `skip` hits from the row `fromId` costs fewer rows than reading back
    // from the table's end to the hit `toEnd` hits after that row. The pages read tell how many rows
    // a hit takes; a name's hits may all lie at the table's start.
    bool OnwardBeforeEnd(int skip, std::int64_t fromId, int toEnd) const {
        const auto& [low, lowIds] = *bounds_.begin();
        const auto& [high, highIds] = *bounds_.rbegin();
        const double rowsPerHit = double(highIds.second - lowIds.first + 1) / double((high + 1 - low) * Batch);
        return double(skip) * rowsPerHit <= double(lastRowId() - fromId) - double(toEnd) * rowsPerHit;
    }

    std::int64_t lastRowId() const {
        if (!lastRowId_) {
            plat::Query last(*licstore.connection, "lastrow");
            last.sql = "select max(rowid) from " + LicenseTable().tableName();
            last.open();
            lastRowId_ = TextToInt64(last.fields().front()->asString());
        }
        return *lastRowId_;
    }

    const plat::Query* query_ = nullptr;
    mutable std::optional<std::int64_t> lastRowId_;  // of the table searched
    int total_ = 0;
    std::string use_;
    mutable std::map<int, Page> pages_;
    mutable std::map<int, std::pair<std::int64_t, std::int64_t>> bounds_;  // page: its first and last hit id
    mutable std::uint64_t uses_ = 0;
};

Tresfrm::Tresfrm() : Form("Multi Result", 700, 500) {
    GroupBox1 = new QGroupBox("Multiple Responses", this);
    GroupBox1->setGeometry(8, 8, 684, 396);
    rgrid = new plat::RowsInViewGrid(GroupBox1);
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

int Tresfrm::ListHits() {
    rescount = hits_->reset(licstore.lookup, ServiceWord());
    recnum->setText(plat::toQ(IntToText(rescount) + " records"));
    return rescount;
}

// A click highlights its row, as do the arrow and page keys: the highlighted hit is the chosen one.
void Tresfrm::rgridClick(const QModelIndex& cell) {
    if (cell.isValid())
        rgrid->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int Tresfrm::chosenHit() const {
    const QModelIndexList rows = rgrid->selectionModel()->selectedRows();
    return rows.isEmpty() ? rescount : rows.front().row() + 1;
}

int Tresfrm::hitsRead() const { return hits_->held(); }

std::optional<std::string> Tresfrm::hitId(int hit) const { return hits_->hitId(hit - 1); }

void Tresfrm::closebtnClick() { Close(); }
