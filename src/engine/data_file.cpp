#include "engine/data_file.h"

#include "reader/reader.h"

#include <quillon/Checked.h>

#include <algorithm>
#include <limits>

namespace quillon {
namespace {

// Room for one more entry, doubling as a vector does; a large block asks for huge pages
// before it is touched, which spares most of the page faults of filling it.
// The new block is advised before the old entries are copied into it.
template <class Vector>
void Reserve(Vector& v, std::size_t Capacity) {
  if (Capacity <= v.capacity()) return;
  Vector bigger;
  bigger.reserve(Capacity);
  checked::AdviseLargeBlock(bigger.data(), bigger.capacity() * sizeof(*bigger.data()));
  bigger.insert(bigger.end(), v.begin(), v.end());
  v.swap(bigger);
}

template <class Vector>
void Grow(Vector& v, std::size_t More = 1) {
  if (v.size() + More <= v.capacity()) return;
  Reserve(v, std::max<std::size_t>({4096, 2 * v.capacity(), v.size() + More}));
}

}  // namespace

namespace reader {

TReader::TReader(std::string Name, const TReadOptions& Options, std::uint64_t Bytes)
    : faults_(std::move(Name)), options_(Options), expectedBytes_(Bytes), stream_(faults_, *this),
      fields_(faults_), columns_(faults_, Options, data_) {
  data_.Name = faults_.Name();
}

void TReader::Feed(std::string_view Chunk) {
  fedBytes_ += Chunk.size();
  stream_.Feed(Chunk);
  if (expectedBytes_ > 0 && data_.X.size() >= kRowsToEstimate) ReserveForTheRest();
}

TUserData TReader::Finish() {
  stream_.Finish();
  if (missingRows_ > 0 && !options_.DropMissing) {
    const std::string rows = std::to_string(missingRows_) + (missingRows_ == 1 ? " row" : " rows");
    throw EMissingValues(faults_.Name() + ": " + rows +
                             " with a missing value (NA, NaN or an empty field), the first on "
                             "line " +
                             std::to_string(firstMissingLine_) +
                             "; to leave such rows out, use --drop-missing",
                         missingRows_, firstMissingLine_);
  }
  if (data_.X.empty()) {
    if (missingRows_ > 0) faults_.FailFile("no data points; every row has a missing value");
    faults_.FailFile("no data points; expected lines of two numbers, x and y");
  }
  data_.DroppedRows = missingRows_;
  return std::move(data_);
}

// Once the first rows are read, the arrays are given room for the rows the rest of the file
// will hold at the same bytes per row, and a little more: one allocation each, instead of
// doubling and copying a dozen times. Where the estimate falls short, they double from
// there; what is never filled is never touched, so it costs no memory.
void TReader::ReserveForTheRest() {
  const double perByte = static_cast<double>(data_.X.size()) / static_cast<double>(fedBytes_);
  const double rows = perByte * static_cast<double>(expectedBytes_) * 1.03 + 1024;
  const double textBytes = static_cast<double>(data_.XText.TextBytes() + data_.YText.TextBytes()) /
                               static_cast<double>(fedBytes_) *
                               static_cast<double>(expectedBytes_) * 1.03 +
                           4096;
  expectedBytes_ = 0;  // once
  const double bytes = rows * 2 * sizeof(Extended) +
                       (options_.KeepTexts ? textBytes + rows * 2 * sizeof(std::size_t) : 0);
  if (bytes > static_cast<double>(WorkLimitBytes()) ||
      rows > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return;
  quillon::Reserve(data_.X, static_cast<std::size_t>(rows));
  quillon::Reserve(data_.Y, static_cast<std::size_t>(rows));
  if (data_.WColumn >= 0) quillon::Reserve(data_.W, static_cast<std::size_t>(rows));
  if (options_.KeepTexts) {
    const double share = static_cast<double>(data_.XText.TextBytes()) /
                         static_cast<double>(std::max<std::size_t>(
                             1, data_.XText.TextBytes() + data_.YText.TextBytes()));
    data_.XText.Reserve(static_cast<std::size_t>(rows),
                        static_cast<std::size_t>(textBytes * share) + 2048);
    data_.YText.Reserve(static_cast<std::size_t>(rows),
                        static_cast<std::size_t>(textBytes * (1 - share)) + 2048);
  }
}

// What the data hold counts against the work bound, and so does a line not yet ended.
void TReader::Hold() const {
  const std::uint64_t held =
      (data_.X.capacity() + data_.Y.capacity() + data_.W.capacity()) * sizeof(Extended) +
      data_.XText.Bytes() + data_.YText.Bytes() + data_.WText.Bytes() + stream_.CarryBytes();
  if (held > WorkLimitBytes()) throw EOutOfMemory();
}

// A number in this line's fields: with a comma as the decimal mark in a line split at
// semicolons.
bool TReader::IsNumber(std::string_view Field) {
  Extended ignored;
  return ParseDecimal(number_.Of(Field, fields_.Separator()), ignored);
}

void TReader::Line(std::string_view Line) {
  const std::string_view content = Trim(Line);
  if (content.empty() || content.front() == '#') return;
  fields_.Split(content);
  if (first_) {
    first_ = false;
    bool named = false, numbers = false;
    for (const TField& field : fields_.Fields) {
      if (IsNumber(field.Text)) {
        numbers = true;
        break;
      }
      if (!IsMissing(field.Text)) named = true;
    }
    if (named && !numbers) {
      columns_.SetHeader(fields_.Fields);
      return;
    }
  }
  if (!columns_.Fixed()) columns_.Fix(fields_.Fields.size());
  Row();
}

void TReader::Row() {
  const std::vector<TField>& fields = fields_.Fields;
  const std::size_t skip = columns_.RowNames() ? 1 : 0;
  const std::size_t have = fields.size() >= skip ? fields.size() - skip : 0;
  // A file of one column has no y: the row ends where y should be.
  const std::size_t needed = std::max<std::size_t>(
      2, static_cast<std::size_t>(std::max({data_.XColumn, data_.YColumn, data_.WColumn})) + 1);
  const std::size_t expected = std::max(columns_.Count(), needed);
  if (have < expected) {
    const std::size_t c = have;
    if (expected == 2 && !options_.Columns)
      faults_.Fail("expected a number for " + columns_.RoleOf(c) + ", found the end of the line",
                   columns_.FileColumn(c));
    faults_.Fail("expected a field for " + columns_.RoleOf(c) + ", found the end of the line",
                 columns_.FileColumn(c));
  }
  if (have > expected) {
    const std::string after =
        expected == 2 && !options_.Columns ? "x and y" : std::to_string(expected) + " fields";
    faults_.Fail("expected the end of the line after " + after + ", found " +
                     Quoted(fields[skip + expected].Text),
                 columns_.FileColumn(expected));
  }
  const auto x = static_cast<std::size_t>(data_.XColumn),
             y = static_cast<std::size_t>(data_.YColumn);
  const std::string_view xText = fields[skip + x].Text, yText = fields[skip + y].Text;
  const bool xMissing = IsMissing(xText), yMissing = IsMissing(yText);
  const bool weighted = data_.WColumn >= 0;
  const auto w = static_cast<std::size_t>(weighted ? data_.WColumn : 0);
  if (xMissing || yMissing) {
    // The other value must still be a number or missing: a fault is not hidden by a gap.
    if (!xMissing) Number(xText, x);
    if (!yMissing) Number(yText, y);
    if (weighted) Weight(fields[skip + w].Text, w);
    if (missingRows_++ == 0) firstMissingLine_ = static_cast<std::int64_t>(faults_.Line);
    return;
  }
  const Extended xv = Number(xText, x);
  if (options_.KeepTexts) data_.XText.Add(number_.Of(xText, fields_.Separator()));
  const Extended yv = Number(yText, y);
  if (options_.KeepTexts) data_.YText.Add(number_.Of(yText, fields_.Separator()));
  if (data_.X.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    faults_.Fail("more than 2147483647 points");
  Grow(data_.X);
  Grow(data_.Y);
  data_.X.push_back(xv);
  data_.Y.push_back(yv);
  if (weighted) {
    const std::string_view wText = fields[skip + w].Text;
    const Extended wv = Weight(wText, w);
    if (options_.KeepTexts) data_.WText.Add(number_.Of(wText, fields_.Separator()));
    Grow(data_.W);
    data_.W.push_back(wv);
  }
  if ((data_.X.size() & 0xFFF) == 0 || data_.X.size() == data_.X.capacity()) Hold();
}

Extended TReader::Number(std::string_view Field, std::size_t Column) {
  Extended value = 0;
  bool overflow = false;
  const std::string_view text = number_.Of(Field, fields_.Separator());
  if (ParseShortDecimal(text, value) || ParseDecimal(text, value, &overflow)) return value;
  faults_.Fail(NumberFault(Field, columns_.RoleOf(Column), overflow, fields_.Separator()),
               columns_.FileColumn(Column));
}

// A weight: a finite number, 0 or more. A missing one is refused, not dropped: a weight of 0
// is the way to leave a point out.
Extended TReader::Weight(std::string_view Field, std::size_t Column) {
  if (IsMissing(Field))
    faults_.Fail("expected a weight for w, found " +
                     (Field.empty() ? std::string("an empty field") : Quoted(Field)) +
                     " (a weight of 0 leaves a point out)",
                 columns_.FileColumn(Column));
  const Extended value = Number(Field, Column);
  if (value < 0)
    faults_.Fail("expected a weight of 0 or more for w, found " + Quoted(Field),
                 columns_.FileColumn(Column));
  return value;
}

}  // namespace reader

void TDecimalTexts::Reserve(std::size_t Texts, std::size_t Bytes) {
  quillon::Reserve(text_, Bytes);
  quillon::Reserve(ends_, Texts);
}

void TDecimalTexts::Add(std::string_view Text) {
  Grow(text_, Text.size());
  text_.insert(text_.end(), Text.begin(), Text.end());
  Grow(ends_);
  ends_.push_back(text_.size());
}

std::vector<std::string_view> TDecimalTexts::Views() const {
  std::vector<std::string_view> views;
  views.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) views.push_back((*this)[i]);
  return views;
}

}  // namespace quillon
