// The data-set state machine shared by tables and queries: states, moves, editing and events.
#include "platform/dataset.h"

#include <algorithm>

#include "platform/datalayer/text.h"
#include "platform/errors.h"

namespace plat {

using namespace datalayer;

using Row = Dataset::Row;

// The label starts as the name. Attaching lets the connection's disconnect close this dataset.
Dataset::Dataset(Connection& conn, std::string name) : conn_(conn), name_(std::move(name)), label_(name_) {
    conn_.attach(this);
}

Dataset::~Dataset() {
    // Each data source loses its pointer, so it cannot reach this dataset after destruction.
    for (DataSource* s : sources_) s->ds_ = nullptr;
    conn_.detach(this);
}

void Dataset::open() {
    if (active()) return;
    conn_.connect();
    doOpen();
    state_ = DsState::Browse;
    modified_ = false;
    // An opened dataset stands on its first row, so bof is set. eof is set only when there is no
    // row.
    setEofBof(!hasRow(), true);
    forEachLive(sources_, [](DataSource* s) { s->notifyActive(); });
    notifyRows();
    setState(DsState::Browse);
    notifyData(nullptr);
    fire(AfterOpen);
    fire(AfterScroll);
}

void Dataset::close() {
    if (!active()) return;
    closeQuietly();
    forEachLive(sources_, [](DataSource* s) { s->notifyActive(); });
    notifyRows();
    setState(DsState::Inactive);
}

// Closing drops a pending row unstored, as closing a window without saving does.
void Dataset::closeQuietly() noexcept {
    if (!active()) return;
    doClose();
    state_ = DsState::Inactive;
    modified_ = false;
    editBuffer_ = {};
    setEofBof(true, true);
}

void Dataset::first() {
    checkActive();
    checkBrowseMode();
    doFirst();
    setEofBof(!hasRow(), true);
    rowMoved();
}

void Dataset::last() {
    checkActive();
    checkBrowseMode();
    doLast();
    // Standing on the last row sets eof. bof is set only when the dataset is empty.
    setEofBof(true, !hasRow());
    rowMoved();
}

void Dataset::next() {
    checkActive();
    checkBrowseMode();
    // At the end only eof changes: no data source hears anything and AfterScroll does not fire.
    if (!doNext()) {
        eof_ = true;
        return;
    }
    setEofBof(false, false);
    rowMoved();
}

void Dataset::prior() {
    checkActive();
    checkBrowseMode();
    if (!doPrior()) {
        bof_ = true;
        return;
    }
    setEofBof(false, false);
    rowMoved();
}

bool Dataset::isEmpty() { return !active() || !hasRow(); }

int Dataset::recordCount() { return active() ? doRecordCount() : 0; }

int Dataset::recNo() { return active() && hasRow() ? doRecNo() : 0; }

std::string Dataset::textAt(int index, const Field& f) const {
    checkActive();
    // The field's index_ is a position in this dataset's rows, so a field of another dataset would
    // read the wrong column.
    if (&f.dataset() != this) throw DbError(label_ + ": field " + f.fieldName() + " is not one of its fields");
    const Row* r = rowAt(index);
    if (!r) return {};
    const Row* cur = currentRowIfAny();
    // A large table reads the current row as a copy: the rowid tells it apart.
    if (editing() && cur && (r == cur || (r->rowid != 0 && r->rowid == cur->rowid))) r = &editBuffer_;
    return shownText(f.kind(), r->values[std::size_t(f.index_)]);
}

void Dataset::moveTo(int index) {
    checkActive();
    // Storing or dropping the pending row may shift the rows: follow the one the index named.
    const Row* named = editing() ? rowAt(index) : nullptr;
    const std::int64_t rowid = named ? named->rowid : 0;
    checkBrowseMode();
    // The base back end answers the fallback, so there the index keeps naming the same position.
    if (rowid != 0) index = indexOfRowid(rowid, index);
    doMoveTo(std::max(index, 0));
    // Both flags follow whether a row is held, so an empty dataset ends with both set.
    setEofBof(!hasRow(), !hasRow());
    rowMoved();
}

bool Dataset::locate(const std::vector<std::string>& fields, const std::vector<std::string>& values,
                     LocateOptions opts) {
    checkActive();
    if (fields.size() != values.size() || fields.empty())
        throw DbError(label_ + ": locate needs one value for each field");
    std::vector<Field*> found;
    // Names are resolved before checkBrowseMode, so an unknown field raises before any pending row
    // is stored or dropped.
    for (const auto& f : fields) found.push_back(&fieldByName(f));
    checkBrowseMode();
    // When nothing matches, the position and the flags stay as they were, but the pending row has
    // already been stored or dropped.
    if (!doLocate(found, values, opts)) return false;
    setEofBof(false, false);
    rowMoved();
    return true;
}

std::int64_t Dataset::rowId() const {
    // A new row has no rowid until it is stored, so Insert state answers 0.
    const Row* r = active() && state_ != DsState::Insert ? currentRowIfAny() : nullptr;
    return r ? r->rowid : 0;
}

bool Dataset::locateRow(std::int64_t rowid) {
    checkActive();
    checkBrowseMode();
    if (rowid == 0 || !doLocateRow(rowid)) return false;
    setEofBof(false, false);
    rowMoved();
    return true;
}

bool Dataset::doLocateRow(std::int64_t rowid) {
    // With -1 as the fallback, the base indexOfRowid always fails here, so only a back end that
    // overrides indexOfRowid or this method can find a row.
    const int index = indexOfRowid(rowid, -1);
    if (index < 0) return false;
    doMoveTo(index);
    return true;
}

void Dataset::insert() { newRow(false); }

void Dataset::append() { newRow(true); }

void Dataset::newRow(bool atEnd) {
    checkActive();
    checkWritable();
    checkBrowseMode();
    // placePending raises on a read-only dataset before any state changes. The new row starts
    // unmodified, so a move away without a value set drops it.
    placePending(atEnd);
    editBuffer_ = emptyRow();
    initNewRow(editBuffer_);
    modified_ = false;
    setEofBof(false, false);
    setState(DsState::Insert);
    notifyRows();
    notifyData(nullptr);
    fire(AfterInsert);
    fire(AfterScroll);
}

void Dataset::edit() {
    checkActive();
    checkWritable();
    if (editing()) return;
    if (!hasRow()) throw DbError(label_ + ": there is no row to edit");
    // The edit works on a copy. The stored row stays as it was until post.
    editBuffer_ = *currentRowIfAny();
    modified_ = false;
    setState(DsState::Edit);
    fire(AfterEdit);
}

bool Dataset::post() {
    if (!editing()) return false;
    // The transaction is opened before BeforePost, so the handler's writes and the row are
    // committed together. Leaving by an exception rolls both back.
    Transaction work(conn_);
    fire(BeforePost);
    if (!editing()) return false;  // the handler refused the row
    // A required field that is empty raises here. The transaction then rolls back what BeforePost
    // wrote, and the row stays pending.
    checkRequired();
    if (state_ == DsState::Insert)
        doStoreInsert(editBuffer_);
    else
        doStoreEdit(editBuffer_);
    // keepStored runs only after the commit succeeded. A failed commit leaves the buffer and the
    // editing state in place.
    work.commit();
    keepStored(editBuffer_);
    editBuffer_ = {};
    modified_ = false;
    setState(DsState::Browse);
    notifyRows();
    notifyData(nullptr);
    fire(AfterPost);
    return true;
}

void Dataset::cancel() {
    if (!editing()) return;
    const bool wasInsert = state_ == DsState::Insert;
    if (wasInsert) {
        dropPending();
        // Dropping the new row stands on the row before it, or on none.
        setEofBof(!hasRow(), !hasRow());
    }
    editBuffer_ = {};
    modified_ = false;
    setState(DsState::Browse);
    if (wasInsert) notifyRows();
    notifyData(nullptr);
    fire(AfterCancel);
    if (wasInsert) fire(AfterScroll);
}

void Dataset::remove() {
    checkActive();
    checkWritable();
    // Deleting during an insert only drops the unstored new row.
    if (state_ == DsState::Insert) return cancel();
    // A pending edit is dropped, not stored, before the current row is deleted.
    cancel();
    if (!hasRow()) throw DbError(label_ + ": there is no row to delete");
    doRemove();
    setEofBof(!hasRow(), !hasRow());
    notifyRows();
    notifyData(nullptr);
    fire(AfterDelete);
    fire(AfterScroll);
}

void Dataset::refresh() {
    checkActive();
    // Only a modified edit of an existing row survives the refresh. An insert, or an unmodified
    // edit, is stored or dropped as by a move.
    const bool keepEdit = state_ == DsState::Edit && modified_ && hasRow();
    // Its details' pending rows stay while this row stays: they follow it as it is read again.
    if (!keepEdit && modified_) post();
    if (!keepEdit) cancel();
    // The values are copied before re-reading, so keepEditOver can tell which columns the edit
    // changed.
    const Row before = keepEdit ? *currentRowIfAny() : Row{};
    doRefresh();
    if (keepEdit) keepEditOver(before);
    setEofBof(!hasRow(), !hasRow());
    notifyRows();
    rowMoved();
}

// The pending edit goes on over the row as read again: the columns it changed stay its own, the
// others show what was stored meanwhile. Its row deleted meanwhile, there is nothing left to edit.
void Dataset::keepEditOver(const Row& before) {
    const Row* now = currentRowIfAny();
    if (!now || now->rowid != before.rowid) {
        editBuffer_ = {};
        modified_ = false;
        setState(DsState::Browse);
        return;
    }
    // A column counts as changed when its buffer value differs from the value before. For example,
    // with name edited "A"→"B" and "C" stored meanwhile, the edit keeps "B". With city unchanged
    // at "X" and "Y" stored meanwhile, the buffer takes "Y".
    for (std::size_t i = 0; i < editBuffer_.values.size(); ++i)
        if (editBuffer_.values[i] == before.values[i]) editBuffer_.values[i] = now->values[i];
}

Field& Dataset::fieldByName(const std::string& column) {
    if (Field* f = findField(column)) return *f;
    throw DbError(label_ + ": field " + column + " not found");
}

Field* Dataset::findField(const std::string& column) {
    for (auto& f : fields_)
        if (sameName(f->fieldName(), column)) return f.get();
    return nullptr;
}

Field& Dataset::addField(const std::string& column, FieldKind kind, int size, bool required) {
    if (active()) throw DbError(label_ + ": fields cannot be added while open");
    // The object name joins the dataset name and the column: "members" and "callsign" give
    // "memberscallsign". index_ is the field's position in each row.
    fields_.push_back(std::make_unique<Field>(*this, name_ + column, column, kind, size, required));
    fields_.back()->index_ = int(fields_.size()) - 1;
    return *fields_.back();
}

void Dataset::addFieldsLike(const Dataset& other) {
    for (const auto& f : other.fields_) addField(f->fieldName(), f->kind(), f->size(), f->required());
}

// readOnly defaults to true, so each of these defaults raises. A writing back end overrides
// readOnly and these.
void Dataset::doStoreInsert(Row&) { checkWritable(); }
void Dataset::doStoreEdit(const Row&) { checkWritable(); }
void Dataset::keepStored(const Row&) { checkWritable(); }
void Dataset::doRemove() { checkWritable(); }
void Dataset::placePending(bool) { checkWritable(); }
void Dataset::dropPending() { checkWritable(); }

void Dataset::checkActive() const {
    if (!active()) throw DbError(label_ + ": the dataset is not open");
}

void Dataset::checkWritable() const {
    if (readOnly()) throw DbError(label_ + ": the dataset is read-only");
}

// A pending detail row goes with its master's current row: it is stored before the master moves,
// and one that cannot be stored holds the master where it is.
void Dataset::checkBrowseMode() {
    // Details are checked first, and recursively, so a detail's pending row is stored before its
    // master's own.
    forEachLive(sources_, [](DataSource* s) {
        forEachLive(s->details_, [](Table* detail) { static_cast<Dataset*>(detail)->checkBrowseMode(); });
    });
    if (!editing()) return;
    if (modified_)
        post();
    else
        cancel();
}

void Dataset::setState(DsState s) {
    // The state is set before the sources hear of it, so they read the new state.
    state_ = s;
    forEachLive(sources_, [](DataSource* src) { src->notifyState(); });
}

void Dataset::rowMoved() {
    notifyData(nullptr);
    fire(AfterScroll);
}

void Dataset::notifyData(Field* f) {
    forEachLive(sources_, [f](DataSource* s) { s->notifyData(f); });
}

void Dataset::notifyRows() {
    forEachLive(sources_, [](DataSource* s) { s->notifyRows(); });
}

void Dataset::fire(const Event& e) {
    if (!e) return;
    const Event handler = e;  // the handler may replace itself
    handler(*this);
}

void Dataset::setFieldValue(Field& f, std::optional<std::string> value) {
    if (!editing())
        throw DbError(label_ + ": cannot set field '" + f.fieldName() + "' outside edit or insert");
    // index_ picks the column in the buffer. Any set marks the row modified, even one that sets
    // the same value again.
    editBuffer_.values[std::size_t(f.index_)] = std::move(value);
    modified_ = true;
    notifyData(&f);
}

void Dataset::checkRequired() const {
    for (const auto& f : fields_) {
        const Value& v = editBuffer_.values[std::size_t(f->index_)];
        // Both null and empty text fail a required field.
        if (f->required() && (!v || v->empty()))
            throw DbError("Field '" + f->fieldName() + "' of table '" + label_ + "' must have a value");
    }
}

Row Dataset::emptyRow() const {
    Row r;
    // Every value starts null and the rowid 0.
    r.values.resize(fields_.size());
    return r;
}

const Row& Dataset::valuesForRead() const {
    // The static empty row gives callers a reference to read even when there is no current row.
    static const Row none;
    if (editing()) return editBuffer_;
    const Row* r = currentRowIfAny();
    return r ? *r : none;
}

}  // namespace plat
