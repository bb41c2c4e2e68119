#include "engine/data_file.h"

#include "reader/reader.h"

#include <quillon/Checked.h>

#include <algorithm>
#include <cctype>
#include <cstring>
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
namespace {

// A record whose quote stays open is split again as lines come that may close it: at most
// this many bytes beyond eight times the record, so that no file makes the work grow with
// the square of its length.
constexpr std::size_t kRecordSplitAllowance = std::size_t{64} << 20;

// The fields shown of a line in a preview.
constexpr std::size_t kPreviewFields = 64;

}  // namespace

TReader::TReader(std::string Name, const TReadOptions& Options, std::uint64_t Bytes,
                 TDataPreview* Preview, std::size_t Rows)
    : faults_(std::move(Name)), options_(Options), marks_(MarksOf(Options)), expectedBytes_(Bytes),
      stream_(faults_, *this, Options.Encoding),
      fields_(faults_, Options.Separator, marks_.Decimal == ','), columns_(faults_, Options, data_),
      number_(marks_), skipLeft_(Options.SkipRows),
      trackMarks_(marks_.Decimal == 0 && marks_.Thousands == 0), preview_(Preview),
      previewRows_(Rows) {
  CheckReadOptions(Options);
  data_.Name = faults_.Name();
}

void TReader::Feed(std::string_view Chunk) {
  fedBytes_ += Chunk.size();
  stream_.Feed(Chunk);
  if (expectedBytes_ > 0 && data_.X.size() >= kRowsToEstimate) ReserveForTheRest();
}

TUserData TReader::Finish() {
  stream_.Finish();
  if (recordOpen_) {
    faults_.Line = recordLine_;
    faults_.Fail("a quote that is not closed before the end of the file", fields_.OpenColumn,
                 std::string_view(record_).substr(0, 40));
  }
  if (commaLine_.Seen() && semicolonLine_ > 0) CommaLineFault();
  if (missingRows_ > 0 && !options_.DropMissing) {
    const std::string rows = std::to_string(missingRows_) + (missingRows_ == 1 ? " row" : " rows");
    throw EMissingValues(
        faults_.OfFile(rows +
                           " with a missing value (NA, NaN or an empty field), the first on line " +
                           std::to_string(firstMissingLine_),
                       {Hint(TReadOption::DropMissing)}),
        missingRows_, firstMissingLine_);
  }
  if (data_.X.empty()) {
    if (missingRows_ > 0) faults_.FailFile("no data points; every row has a missing value");
    faults_.FailFile(options_.XOnly ? "no data points; expected lines of one number, x"
                                    : "no data points; expected lines of two numbers, x and y");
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
  if (!options_.XOnly) quillon::Reserve(data_.Y, static_cast<std::size_t>(rows));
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

// What the data hold counts against the work bound, and so do a line not yet ended, a
// record still open and the fields of the line.
void TReader::Hold() const {
  const std::uint64_t held =
      (data_.X.capacity() + data_.Y.capacity() + data_.W.capacity()) * sizeof(Extended) +
      data_.XText.Bytes() + data_.YText.Bytes() + data_.WText.Bytes() + stream_.HeldBytes() +
      record_.capacity() + fields_.Fields.capacity() * sizeof(TField);
  if (held > WorkLimitBytes()) throw EOutOfMemory();
}

bool TReader::IsHeader(const std::vector<TField>& Fields) {
  bool named = false;
  for (const TField& field : Fields) {
    Extended ignored;
    if (ParseDecimal(NumberTextOf(field), ignored)) return false;
    if (!IsMissingValue(field.Quoted ? Trim(field.Text) : field.Text)) named = true;
  }
  return named;
}

// A line of units: names, none of which starts as a number would (a digit, a sign, a point);
// or a rule under the header, of '-' and '=' ("-----  -----", as database shells draw it).
bool TReader::IsUnits(const std::vector<TField>& Fields) {
  bool rule = true;
  for (const TField& field : Fields)
    rule = rule && !field.Text.empty() &&
           field.Text.find_first_not_of("-=+:|") == std::string_view::npos;
  if (rule) return true;
  for (const TField& field : Fields) {
    const std::string_view text = Trim(field.Text);
    if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text.front())) ||
                          text.front() == '-' || text.front() == '+' || text.front() == '.'))
      return false;
  }
  return IsHeader(Fields);
}

void TReader::Show(TPreviewLine::TRole Role) {
  if (preview_ == nullptr) return;
  TPreviewLine& line = preview_->Lines.emplace_back();
  line.Line = static_cast<std::int64_t>(faults_.Line);
  line.Role = Role;
  if (Role != TPreviewLine::Skipped && Role != TPreviewLine::Comment)
    for (std::size_t i = 0; i < fields_.Fields.size() && i < kPreviewFields; ++i)
      line.Fields.push_back(Shown(fields_.Fields[i].Text));
  if (Role == TPreviewLine::Data || Role == TPreviewLine::Missing)
    if (--previewRows_ == 0) throw TPreviewDone();
}

void TReader::Line(std::string_view Line) {
  if (skipLeft_ > 0) {
    --skipLeft_;
    Show(TPreviewLine::Skipped);
    return;
  }
  if (!recordOpen_) {
    if (!Record(Line)) {
      record_.assign(Line);
      recordOpen_ = true;
      recordLine_ = faults_.Line;
      recordSplitBytes_ = 0;
      Hold();
    }
    return;
  }
  // A quoted field goes on: the line is part of the record, which is split again only when
  // the line holds a quote that may close it.
  record_ += '\n';
  record_.append(Line);
  Hold();
  if (Line.find('"') == std::string_view::npos) return;
  recordSplitBytes_ += record_.size();
  const std::size_t line = faults_.Line;
  faults_.Line = recordLine_;
  if (recordSplitBytes_ > kRecordSplitAllowance + 8 * record_.size())
    faults_.Fail(
        "a quoted field that runs on over line " + std::to_string(line) + " without closing",
        fields_.OpenColumn, std::string_view(record_).substr(0, 40));
  const bool done = Record(record_);
  faults_.Line = line;
  if (done) {
    recordOpen_ = false;
    record_.clear();
    record_.shrink_to_fit();
  }
}

// A whole line, or a record of several: false while a quoted field is open at its end.
bool TReader::Record(std::string_view Text) {
  std::string_view content = Text;
  if (options_.Comment) {
    // From the prefix on, outside quotes, the line is a comment.
    const std::string& prefix = *options_.Comment;
    bool quoted = false;
    for (std::size_t i = 0; i < content.size(); ++i) {
      if (content[i] == '"') quoted = !quoted;
      if (!quoted && content.compare(i, prefix.size(), prefix) == 0) {
        content = content.substr(0, i);
        break;
      }
    }
  }
  const std::string_view trimmed = Trim(content);
  if (trimmed.empty()) {
    Show(TPreviewLine::Comment);
    return true;
  }
  if (!options_.Comment && trimmed.front() == '#') {
    if (first_ && !options_.NoHeader) {
      lastComment_.assign(trimmed.substr(1));
      lastCommentLine_ = faults_.Line;
    }
    Show(TPreviewLine::Comment);
    return true;
  }
  tabEdges_ = options_.Separator ? *options_.Separator == '\t' : lastSeparator_ == '\t';
  // A row keeps the fields it needs and counts the rest, and so does the first line until
  // it may be a header: a line of a million fields costs a few of them.
  if (fields_.Split(tabEdges_ ? TrimSpaces(content) : trimmed, tabEdges_,
                    columns_.Fixed() ? rowKeep_ : kFirstFields) == TFieldSplitter::kOpenQuote)
    return false;
  lastSeparator_ = fields_.Separator();
  if (first_) {
    first_ = false;
    bool header = !options_.NoHeader && IsHeader(fields_.Fields);
    if (header && fields_.Fields.size() < fields_.Count) {
      fields_.Split(TrimSpaces(content), tabEdges_);  // a header's every name
      header = IsHeader(fields_.Fields);
    }
    if (header) {
      columns_.SetHeader(fields_.Fields, fields_.Separator() == '\t', faults_.Line);
      if (fields_.Separator() == ';') {
        if (semicolonLine_ == 0) semicolonLine_ = faults_.Line;
        if (commaLine_.Seen()) CommaLineFault();
      }
      unitsNext_ = true;
      lastComment_.clear();
      Show(TPreviewLine::Header);
      return true;
    }
  }
  if (unitsNext_) {
    // A line of names right under the header: the columns' units.
    unitsNext_ = false;
    if (fields_.Count <= columns_.HeaderFields() + 1 && IsUnits(fields_.Fields)) {
      Show(TPreviewLine::Units);
      return true;
    }
  }
  if (!columns_.Fixed()) {
    if (!lastComment_.empty() && !columns_.Header()) CommentHeader(content, tabEdges_);
    columns_.Fix(fields_.Count - (fields_.Separator() == '\t' && !columns_.Header()
                                      ? std::min(fields_.TrailingEmpty, fields_.Count - 1)
                                      : 0),
                 preview_ != nullptr);
    // The fields a row needs: the row name, and every column up to the last chosen.
    rowKeep_ =
        static_cast<std::size_t>(std::max({data_.XColumn, data_.YColumn, data_.WColumn, 1}) + 1) +
        (columns_.RowNames() ? 1 : 0);
    if (preview_ != nullptr) {
      preview_->Columns = data_.Columns;
      preview_->NumColumns = columns_.Count();
      preview_->XColumn = data_.XColumn;
      preview_->YColumn = data_.YColumn;
      preview_->RowNames = columns_.RowNames();
      preview_->Separator = fields_.Separator();
    }
  }
  if (fields_.Fields.size() < std::min(fields_.Count, rowKeep_))
    fields_.Split(TrimSpaces(content), tabEdges_, rowKeep_);
  Row(content);
  return true;
}

// The last '#' line before the first row names the columns when it has as many names as the
// row has fields (numpy's savetxt writes its header so).
void TReader::CommentHeader(std::string_view Content, bool TabEdges) {
  const std::size_t count = fields_.Count;
  const std::string comment = std::move(lastComment_);
  lastComment_.clear();
  const std::size_t line = faults_.Line;
  faults_.Line = lastCommentLine_;
  const bool header = fields_.Split(TrimSpaces(comment), false) == TFieldSplitter::kComplete &&
                      fields_.Count == count && count >= 2 && IsHeader(fields_.Fields);
  if (header) columns_.SetHeader(fields_.Fields, fields_.Separator() == '\t', lastCommentLine_);
  faults_.Line = line;
  fields_.Split(TrimSpaces(Content), TabEdges);
}

void TReader::Missing() {
  if (missingRows_++ == 0) firstMissingLine_ = static_cast<std::int64_t>(faults_.Line);
  Show(TPreviewLine::Missing);
}

void TReader::Row(std::string_view Content) {
  const std::vector<TField>& fields = fields_.Fields;
  const char separator = fields_.Separator();
  const std::size_t skip = columns_.RowNames() ? 1 : 0;
  std::size_t have = fields_.Count >= skip ? fields_.Count - skip : 0;
  // A file of one column has no y: the row ends where y should be.
  const bool xOnly = data_.YColumn < 0;
  const std::size_t needed = std::max<std::size_t>(
      xOnly ? 1 : 2,
      static_cast<std::size_t>(std::max({data_.XColumn, data_.YColumn, data_.WColumn})) + 1);
  const std::size_t expected = std::max(columns_.Count(), needed);
  // A tab line's empty fields past the columns: tabs at its end.
  if (separator == '\t' && have > expected)
    have -= std::min(fields_.TrailingEmpty, have - expected);
  if (separator == ',' && (semicolonLine_ > 0 || !commaLineChecked_)) CommaLine(Content);
  if (skip > 0 && !fields.empty()) columns_.RowName(fields[0].Text);
  if (have < expected) {
    ShortRow(have, expected, skip);
    return;
  }
  if (have > expected) {
    const std::string after = xOnly && expected == 1 ? "x"
                              : expected == 2 && !options_.Columns
                                  ? "x and y"
                                  : std::to_string(expected) + " fields";
    const std::string counts = Counts(have);
    if (skip + expected >= fields.size())  // the first field too many, for the message
      fields_.Split(TrimSpaces(Content), tabEdges_, skip + expected + 1);
    faults_.Fail("expected the end of the line after " + after + ", found " +
                     Quoted(fields[skip + expected].Text) + counts,
                 columns_.FileColumn(expected), fields[skip + expected].Text);
  }
  // x values alone read y's field as x's, and never as a value.
  const auto x = static_cast<std::size_t>(data_.XColumn),
             y = xOnly ? x : static_cast<std::size_t>(data_.YColumn);
  const TField& xField = fields[skip + x];
  const TField& yField = fields[skip + y];
  const bool xMissing = IsMissingValue(xField.Quoted ? Trim(xField.Text) : xField.Text),
             yMissing = !xOnly && IsMissingValue(yField.Quoted ? Trim(yField.Text) : yField.Text);
  const bool weighted = data_.WColumn >= 0;
  const auto w = static_cast<std::size_t>(weighted ? data_.WColumn : 0);
  if (xMissing || yMissing) {
    // The other value must still be a number or missing: a fault is not hidden by a gap.
    if (!xMissing) Number(xField, x);
    if (!yMissing && !xOnly) Number(yField, y);
    if (weighted) Weight(fields[skip + w], w);
    Missing();
    return;
  }
  std::string_view text;
  const Extended xv = Number(xField, x, &text);
  if (options_.KeepTexts) data_.XText.Add(text);
  Extended yv = 0;
  if (!xOnly) {
    yv = Number(yField, y, &text);
    if (options_.KeepTexts) data_.YText.Add(text);
  }
  if (data_.X.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    faults_.Fail("more than 2147483647 points");
  Grow(data_.X);
  data_.X.push_back(xv);
  if (!xOnly) {
    Grow(data_.Y);
    data_.Y.push_back(yv);
  }
  if (weighted) {
    const TField& wField = fields[skip + w];
    const Extended wv = Weight(wField, w);
    if (options_.KeepTexts) data_.WText.Add(NumberTextOf(wField));  // as Weight read it
    Grow(data_.W);
    data_.W.push_back(wv);
  }
  if ((data_.X.size() & 0xFFF) == 0 || data_.X.size() == data_.X.capacity()) Hold();
  if (preview_ != nullptr) Show(TPreviewLine::Data);
}

// Where the header names the columns a row must have: how many, and how many it has.
std::string TReader::Counts(std::size_t Have) const {
  if (!columns_.Header() || columns_.Count() < 2) return {};
  const auto fields = [](std::size_t n, const char* one, const char* more) {
    return std::to_string(n) + " " + (n == 1 ? one : more);
  };
  return " (the header names " + fields(columns_.Count(), "column", "columns") + ", this row has " +
         fields(Have, "field", "fields") + ")";
}

// A row with fewer fields than the columns: what it has must still be numbers, and the
// fields it lacks are missing values, dropped with DropMissing and refused without.
void TReader::ShortRow(std::size_t Have, std::size_t Expected, std::size_t Skip) {
  const std::vector<TField>& fields = fields_.Fields;
  for (const std::int32_t c : {data_.XColumn, data_.YColumn, data_.WColumn}) {
    if (c < 0 || static_cast<std::size_t>(c) >= Have) continue;
    const TField& field = fields[Skip + static_cast<std::size_t>(c)];
    if (!IsMissingValue(field.Quoted ? Trim(field.Text) : field.Text)) {
      if (c == data_.WColumn)
        Weight(field, static_cast<std::size_t>(c));
      else
        Number(field, static_cast<std::size_t>(c));
    }
  }
  if (options_.DropMissing || preview_ != nullptr) {
    Missing();
    return;
  }
  const std::size_t c = Have;
  const std::string counts = Counts(Have);
  const char* what = Expected == 2 && !options_.Columns ? "a number" : "a field";
  faults_.Fail(std::string("expected ") + what + " for " + columns_.RoleOf(c) +
                   ", found the end of the line" + counts,
               columns_.FileColumn(c), {}, {Hint(TReadOption::DropMissing)});
}

// A row split at commas in a file split at semicolons: "3,75" is x = 3 and y = 75, or a
// ";" row with a decimal comma whose empty last field lost its separator.
void TReader::CommaLine(std::string_view Content) {
  commaLineChecked_ = true;
  if (options_.Separator || marks_.Decimal != 0 || fields_.Count != 2 || commaLine_.Seen()) return;
  const std::string_view text = Trim(Content);
  std::string joined(text);
  std::replace(joined.begin(), joined.end(), ',', '.');
  Extended ignored;
  if (!ParseDecimal(joined, ignored)) return;
  commaLine_ = {faults_.Line, 1, std::string(text)};
  if (semicolonLine_ > 0) CommaLineFault();
}

void TReader::CommaLineFault() const {
  TDataFault fault = faults_.At(
      Quoted(commaLine_.Field) +
          " is split at its comma, x = " + commaLine_.Field.substr(0, commaLine_.Field.find(',')) +
          " and y = " + commaLine_.Field.substr(commaLine_.Field.find(',') + 1) + ", but line " +
          std::to_string(semicolonLine_) +
          " is split at \";\": as a \";\" line it is one decimal with a comma and y is missing",
      0, commaLine_.Field, {Hint(TReadOption::Separator, ";", "the decimal with y missing")});
  fault.Line = static_cast<std::int64_t>(commaLine_.Line);
  throw EDataError(std::move(fault));
}

// The evidence of the decimal mark in lines split at semicolons: a comma and a point in the
// same file, where either could also group digits, read two ways.
void TReader::Marks(std::string_view Text, std::size_t Column) {
  const auto seen = [&](TSeen& s) {
    if (!s.Seen()) s = {faults_.Line, columns_.FileColumn(Column), std::string(Text)};
  };
  if (number_.Comma) {
    seen(comma_);
    if (semicolonLine_ == 0) semicolonLine_ = faults_.Line;
    if (GroupingShaped(Text, ',')) seen(commaGrouping_);
  } else if (Text.find('.') != std::string_view::npos) {
    seen(point_);
    if (GroupingShaped(Text, '.')) seen(pointGrouping_);
  } else {
    return;
  }
  if (commaLine_.Seen() && semicolonLine_ > 0) CommaLineFault();
  const bool pointIsGrouping = pointGrouping_.Seen() && comma_.Seen();
  const bool commaIsGrouping = commaGrouping_.Seen() && point_.Seen();
  if (!pointIsGrouping && !commaIsGrouping) return;
  // Both marks in one file: the one that could be grouping may be, and the other is the
  // decimal mark. The fault is at this field, and names the one it conflicts with.
  const TSeen& other = number_.Comma ? (pointIsGrouping ? pointGrouping_ : point_)
                                     : (commaIsGrouping ? commaGrouping_ : comma_);
  const std::string where =
      "line " + std::to_string(other.Line) + ", column " + std::to_string(other.Column);
  std::vector<TReadHint> hints;
  const auto without = [](std::string Field, char Mark) {
    Field.erase(std::remove(Field.begin(), Field.end(), Mark), Field.end());
    return Field;
  };
  if (pointIsGrouping)
    hints.push_back({{{TReadOption::Decimal, ","}, {TReadOption::Thousands, "."}},
                     pointGrouping_.Field + " as " + without(pointGrouping_.Field, '.')});
  if (commaIsGrouping)
    hints.push_back({{{TReadOption::Decimal, "."}, {TReadOption::Thousands, ","}},
                     commaGrouping_.Field + " as " + without(commaGrouping_.Field, ',')});
  faults_.Fail(Quoted(Text) + " and " + Quoted(other.Field) + " (" + where +
                   ") read with two decimal marks, \",\" and \".\": one of them may group "
                   "digits",
               columns_.FileColumn(Column), Text, std::move(hints));
}

Extended TReader::Number(const TField& Field, std::size_t Column, std::string_view* Text) {
  Extended value = 0;
  bool overflow = false;
  const std::string_view text = NumberTextOf(Field);
  if (!ParseShortDecimal(text, value) && !ParseDecimal(text, value, &overflow))
    NumberFailed(Field, Column, overflow);
  if (trackMarks_ && fields_.Separator() == ';')
    Marks(Field.Quoted ? Trim(Field.Text) : Field.Text, Column);
  if (Text != nullptr) *Text = text;
  return value;
}

void TReader::NumberFailed(const TField& Field, std::size_t Column, bool Overflow) {
  std::vector<TReadHint> hints;
  std::string what = NumberFault(Field.Text, columns_.RoleOf(Column), Overflow, fields_.Separator(),
                                 marks_, hints);
  faults_.Fail(std::move(what), columns_.FileColumn(Column), Field.Text, std::move(hints));
}

// A weight: a finite number, 0 or more. A missing one is refused, not dropped: a weight of 0
// is the way to leave a point out.
Extended TReader::Weight(const TField& Field, std::size_t Column) {
  if (IsMissingValue(Field.Quoted ? Trim(Field.Text) : Field.Text))
    faults_.Fail("expected a weight for w, found " +
                     (Field.Text.empty() ? std::string("an empty field") : Quoted(Field.Text)) +
                     " (a weight of 0 leaves a point out)",
                 columns_.FileColumn(Column), Field.Text);
  const Extended value = Number(Field, Column);
  if (value < 0)
    faults_.Fail("expected a weight of 0 or more for w, found " + Quoted(Field.Text),
                 columns_.FileColumn(Column), Field.Text);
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
