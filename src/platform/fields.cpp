// Fields of a row and the data sources that connect controls to a dataset.
#include "platform/dataset.h"

#include <algorithm>

#include "platform/datalayer/text.h"
#include "platform/errors.h"

namespace plat {

using namespace datalayer;
using Row = Dataset::Row;

// ---------------------------------------------------------------------------------------------
// Field

Field::Field(Dataset& owner, std::string name, std::string column, FieldKind kind, int size, bool required)
    : owner_(owner), name_(std::move(name)), column_(std::move(column)), kind_(kind), size_(size),
      required_(required) {}

// An index that is negative or outside the row, such as that of an unbound field, yields a static
// null value, so the returned reference stays valid.
const std::optional<std::string>& Field::stored() const {
    static const Value none;
    const Row& r = owner_.valuesForRead();
    return index_ >= 0 && std::size_t(index_) < r.values.size() ? r.values[std::size_t(index_)] : none;
}

const std::optional<std::string>& Field::saved() const {
    static const Value none;
    // Unlike stored(), this reads the dataset's current row and answers null when there is none.
    const Row* r = owner_.currentRowIfAny();
    return r && index_ >= 0 && std::size_t(index_) < r->values.size() ? r->values[std::size_t(index_)] : none;
}

std::string Field::asSavedString() const { return shownText(kind_, saved()); }

// Every setter below goes through here, so the dataset's setFieldValue receives each new value.
void Field::store(std::optional<std::string> value) { owner_.setFieldValue(*this, std::move(value)); }

bool Field::isNull() const { return !stored().has_value(); }

std::string Field::asString() const { return shownText(kind_, stored()); }

// Null reads false; any other text is judged by truthText.
bool Field::asBoolean() const {
    const Value& v = stored();
    return v && truthText(*v);
}

// Null and "" both read 0. A text such as "12a" throws a ConvertError that names the column.
std::int64_t Field::asInt64() const {
    const Value& v = stored();
    if (!v || v->empty()) return 0;
    if (const auto n = parseInt(*v)) return *n;
    throw ConvertError("'" + *v + "' is not a valid integer (field '" + column_ + "')");
}

std::optional<DateTime> Field::asDateTime() const {
    const Value& v = stored();
    return v ? DateTime::fromDbText(*v) : std::nullopt;
}

void Field::setAsString(const std::string& value) {
    // "" clears a non-text field to null, while Text and Memo store the empty string. For example,
    // "" on an Int64 field gives null.
    if (value.empty() && kind_ != FieldKind::Text && kind_ != FieldKind::Memo) return store(std::nullopt);
    // The text is first judged as a truth value, so a Boolean field receives "1" or "0".
    if (kind_ == FieldKind::Boolean) return setAsBoolean(truthText(value));
    // The check comes before store, so a bad text leaves the field unchanged.
    if (kind_ == FieldKind::Int64 && !parseInt(value))
        throw ConvertError("'" + value + "' is not a valid integer (field '" + column_ + "')");
    store(value);
}

// A truth value stored into a text column is written "T" or "F", as the flag columns expect.
void Field::setAsBoolean(bool value) {
    // Numeric and Boolean columns get "1" or "0".
    if (kind_ == FieldKind::Boolean || kind_ == FieldKind::Int64) return store(value ? "1" : "0");
    store(value ? "T" : "F");
}
// For example, -5 is stored as the text "-5".
void Field::setAsInt64(std::int64_t value) { store(std::to_string(value)); }
void Field::setAsDateTime(const DateTime& value) { store(value.toDbText()); }
void Field::clear() { store(std::nullopt); }

// ---------------------------------------------------------------------------------------------
// DataSource

DataSource::DataSource(Dataset* ds) { setDataSet(ds); }

DataSource::~DataSource() {
    // The dataset stops reaching this source first; then detail tables and links learn it is gone.
    if (ds_) std::erase(ds_->sources_, this);
    for (Table* t : details_) t->detachMaster();
    forEachLive(links_, [](DataLink* l) { l->dataSourceDestroyed(); });
}

void DataSource::setDataSet(Dataset* ds) {
    // The same dataset again sends no notifications.
    if (ds == ds_) return;
    if (ds_) std::erase(ds_->sources_, this);
    ds_ = ds;
    if (ds_) ds_->sources_.push_back(this);
    // Active goes first, and it also makes detail tables follow, before links reread the rows.
    notifyActive();
    notifyRows();
}

void DataSource::addLink(DataLink* link) {
    // A link added twice is kept once, so it is notified once.
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void DataSource::removeLink(DataLink* link) { std::erase(links_, link); }

bool DataSource::edit() {
    if (!ds_ || !ds_->active()) return false;
    // With autoEdit, a browsed row that is not read-only enters edit mode. The answer is whether
    // the dataset is editing now.
    if (autoEdit && ds_->state() == DsState::Browse && ds_->hasRow() && !ds_->readOnly()) ds_->edit();
    return ds_->editing();
}

void DataSource::notifyActive() {
    forEachLive(links_, [](DataLink* l) { l->activeChanged(); });
    followDetails();
}

void DataSource::notifyState() {
    // The handler is copied into h before the call, so the call runs the handler as it was copied.
    if (auto h = OnStateChange) h();
    forEachLive(links_, [](DataLink* l) { l->stateChanged(); });
}

void DataSource::notifyData(Field* field) {
    if (auto h = OnDataChange) h(field);
    forEachLive(links_, [field](DataLink* l) { l->dataChanged(field); });
    // A null field means the whole row changed, for example after a move, so detail tables follow
    // as well.
    if (!field) followDetails();
}

void DataSource::notifyRows() {
    forEachLive(links_, [](DataLink* l) { l->rowsChanged(); });
}

void DataSource::followDetails() {
    forEachLive(details_, [](Table* t) { t->masterChanged(); });
}

}  // namespace plat
