#include "engine/data_file.h"

#include <quillon/Messages.h>

#include <quillon/Checked.h>
#include <quillon/DecimalText.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <locale.h>
#include <memory>
#include <new>

namespace quillon {
namespace {

// 10^k for k = 0..27: each an exact extended real (5^27 < 2^64).
constexpr std::array<Extended, 28> kExactPowersOfTen = [] {
  std::array<Extended, 28> powers{};
  Extended p = 1;
  for (Extended& power : powers) {
    power = p;
    p *= 10;
  }
  return powers;
}();

// The C locale, for strtold_l: the decimal mark is always a point.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

std::string Quoted(std::string_view Text) {
  const bool longer = Text.size() > 40;
  std::string q = "\"" + Printable(Text.substr(0, 40));
  if (longer) q += "...";
  return q + "\"";
}

bool IsMissing(std::string_view Field) {
  return Field.empty() || Field == "NA" || Field == "NaN" || Field == "nan";
}

// A 64 KiB chunk is read at a time; the bytes are classed by one table lookup each.
constexpr std::size_t kChunk = std::size_t{1} << 16;
enum : unsigned char { kPlain, kLineFeed, kReturn, kNul, kHigh };
constexpr std::array<unsigned char, 256> kByteClass = [] {
  std::array<unsigned char, 256> t{};
  t['\n'] = kLineFeed;
  t['\r'] = kReturn;
  t[0] = kNul;
  for (int b = 0x80; b < 0x100; ++b) t[static_cast<std::size_t>(b)] = kHigh;
  return t;
}();

// The bytes that choose a line's separator, each a bit.
enum : unsigned char { kQuoteSeen = 1, kSemicolonSeen = 2, kTabSeen = 4, kCommaSeen = 8 };
constexpr std::array<unsigned char, 256> kSeparatorByte = [] {
  std::array<unsigned char, 256> t{};
  t['"'] = kQuoteSeen;
  t[';'] = kSemicolonSeen;
  t['\t'] = kTabSeen;
  t[','] = kCommaSeen;
  return t;
}();

// True when none of the eight bytes at p needs a look of its own: none has its top bit set
// (UTF-8 beyond ASCII), none is a NUL, a LF or a CR. A word has a zero byte exactly when
// (w - 0x01…01) & ~w & 0x80…80 is not zero.
inline bool EightPlainBytes(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kTops = 0x8080808080808080;
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  const auto zeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kTops; };
  return ((w & kTops) | zeroByte(w) | zeroByte(w ^ (kOnes * '\n')) |
          zeroByte(w ^ (kOnes * '\r'))) == 0;
}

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

// A field of a line: its text without quotes, and whether it was quoted.
struct TField {
  std::string_view Text;
  bool Quoted = false;
};

// |Value| = Digits × 10^Exponent for Digits < 2^64 and |Exponent| <= 27: both factors are
// exact extended reals, so one correctly rounded operation gives the nearest extended real.
Extended ExactTimesPowerOfTen(std::uint64_t Digits, std::int64_t Exponent, bool Negative) {
  const Extended m = static_cast<Extended>(Digits);
  const Extended v = Exponent >= 0 ? m * kExactPowersOfTen[static_cast<std::size_t>(Exponent)]
                                   : m / kExactPowersOfTen[static_cast<std::size_t>(-Exponent)];
  return Negative ? -v : v;
}

// Most data: a few significant digits and a small exponent, read in one pass. False for
// every other text, which ParseDecimal reads the long way.
inline bool ParseShortDecimal(std::string_view Text, Extended& Value) {
  decimal::TShortDecimal d;
  if (!decimal::ScanShortDecimal(Text, d)) return false;
  if (d.Digits == 0) {
    Value = d.Negative ? -Extended{0} : Extended{0};
    return true;
  }
  if (d.Exponent < -27 || d.Exponent > 27) return false;
  Value = ExactTimesPowerOfTen(d.Digits, d.Exponent, d.Negative);
  return true;
}

class TReader {
 public:
  // Bytes is the size of the input where it is known in advance (a regular file), else 0.
  TReader(std::string Name, const TReadOptions& Options, std::uint64_t Bytes = 0)
      : name_(std::move(Name)), options_(Options), expectedBytes_(Bytes) {
    data_.Name = name_;
  }

  // Checks the bytes of Chunk (NUL, UTF-8) and hands on every line it completes. The
  // first three bytes are looked at together, for a byte-order mark.
  void Feed(std::string_view Chunk) {
    fedBytes_ += Chunk.size();
    if (!atStart_) {
      Process(Chunk);
    } else {
      head_.append(Chunk);
      if (head_.size() < 3) return;
      StartProcessing();
    }
    if (expectedBytes_ > 0 && data_.X.size() >= kRowsToEstimate) ReserveForTheRest();
  }

  TUserData Finish() {
    if (atStart_) StartProcessing();
    if (continuation_ > 0) FailText("not a text file (it is not UTF-8)");
    if (!carry_.empty()) {
      ++line_;
      Line(carry_);
      carry_.clear();
    }
    if (missingRows_ > 0 && !options_.DropMissing) {
      const std::string rows =
          std::to_string(missingRows_) + (missingRows_ == 1 ? " row" : " rows");
      throw EMissingValues(name_ + ": " + rows +
                               " with a missing value (NA, NaN or an empty field), the first on "
                               "line " +
                               std::to_string(firstMissingLine_) +
                               "; to leave such rows out, use --drop-missing",
                           missingRows_, firstMissingLine_);
    }
    if (data_.X.empty()) {
      if (missingRows_ > 0)
        throw EDataError(name_ + ": no data points; every row has a missing value");
      throw EDataError(name_ + ": no data points; expected lines of two numbers, x and y");
    }
    data_.DroppedRows = missingRows_;
    return std::move(data_);
  }

 private:
  void StartProcessing() {
    atStart_ = false;
    std::string head = std::move(head_);
    std::string_view text = head;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Process(text);
  }

  void Process(std::string_view Chunk) {
    std::size_t i = 0, start = 0;
    const std::size_t n = Chunk.size();
    if (afterReturn_ && n > 0) {  // CR LF across two chunks: one line end
      afterReturn_ = false;
      if (Chunk[0] == '\n') start = i = 1;
    }
    while (i < n) {
      if (continuation_ == 0) {
        while (i + 8 <= n && EightPlainBytes(Chunk.data() + i)) i += 8;
        if (i == n) break;
      }
      const auto c = static_cast<unsigned char>(Chunk[i]);
      if (continuation_ > 0) {
        if (c < low_ || c > high_) FailText("not a text file (it is not UTF-8)");
        low_ = 0x80;
        high_ = 0xBF;
        --continuation_;
        ++i;
        continue;
      }
      switch (kByteClass[c]) {
        case kPlain: ++i; continue;
        case kNul: FailText("not a text file (it holds a NUL byte)");
        case kHigh:
          StartSequence(c);
          ++i;
          continue;
        default: break;
      }
      EndLine(Chunk.substr(start, i - start));
      ++i;
      if (c == '\r') {
        if (i == n)
          afterReturn_ = true;
        else if (Chunk[i] == '\n')
          ++i;
      }
      start = i;
    }
    if (start < n) {
      carry_.append(Chunk.substr(start));
      Hold();
    }
  }

  [[noreturn]] void Fail(const std::string& What, std::size_t Column = 0) const {
    std::string where = name_ + ", line " + std::to_string(line_);
    if (Column > 0) where += ", column " + std::to_string(Column);
    throw EDataError(where + ": " + What);
  }

  // A fault in the bytes: on the line being read.
  [[noreturn]] void FailText(const char* What) {
    ++line_;
    Fail(What);
  }

  // The lead byte of a UTF-8 sequence: how many continuation bytes follow, and the range
  // of the first (no overlong forms, no surrogates, nothing beyond U+10FFFF).
  void StartSequence(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) {
      continuation_ = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      continuation_ = 2;
      if (c == 0xE0) low_ = 0xA0;
      if (c == 0xED) high_ = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      continuation_ = 3;
      if (c == 0xF0) low_ = 0x90;
      if (c == 0xF4) high_ = 0x8F;
    } else {
      FailText("not a text file (it is not UTF-8)");
    }
  }

  void EndLine(std::string_view Rest) {
    ++line_;
    if (carry_.empty()) {
      Line(Rest);
      return;
    }
    carry_.append(Rest);
    Line(carry_);
    carry_.clear();
  }

  // Once the first rows are read, the arrays are given room for the rows the rest of the
  // file will hold at the same bytes per row, and a little more: one allocation each,
  // instead of doubling and copying a dozen times. Where the estimate falls short, they
  // double from there; what is never filled is never touched, so it costs no memory.
  static constexpr std::size_t kRowsToEstimate = 256;
  void ReserveForTheRest() {
    const double perByte = static_cast<double>(data_.X.size()) / static_cast<double>(fedBytes_);
    const double rows = perByte * static_cast<double>(expectedBytes_) * 1.03 + 1024;
    const double textBytes =
        static_cast<double>(data_.XText.TextBytes() + data_.YText.TextBytes()) /
            static_cast<double>(fedBytes_) * static_cast<double>(expectedBytes_) * 1.03 +
        4096;
    expectedBytes_ = 0;  // once
    const double bytes = rows * 2 * sizeof(Extended) +
                         (options_.KeepTexts ? textBytes + rows * 2 * sizeof(std::size_t) : 0);
    if (bytes > static_cast<double>(WorkLimitBytes()) ||
        rows > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
      return;
    Reserve(data_.X, static_cast<std::size_t>(rows));
    Reserve(data_.Y, static_cast<std::size_t>(rows));
    if (data_.WColumn >= 0) Reserve(data_.W, static_cast<std::size_t>(rows));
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
  void Hold() const {
    const std::uint64_t held =
        (data_.X.capacity() + data_.Y.capacity() + data_.W.capacity()) * sizeof(Extended) +
        data_.XText.Bytes() + data_.YText.Bytes() + data_.WText.Bytes() + carry_.capacity();
    if (held > WorkLimitBytes()) throw EOutOfMemory();
  }

  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
  }

  // The separator of a line: the first of ';', '\t', ',' it holds outside quotes, else ' '.
  // Quotes tells whether the line holds a quote at all.
  static char SeparatorOf(std::string_view content, bool& Quotes) {
    unsigned seen = 0;  // one look at each byte for the four that matter
    for (const char c : content) seen |= kSeparatorByte[static_cast<unsigned char>(c)];
    Quotes = (seen & kQuoteSeen) != 0;
    if (!Quotes) {
      return (seen & kSemicolonSeen) != 0 ? ';'
             : (seen & kTabSeen) != 0     ? '\t'
             : (seen & kCommaSeen) != 0   ? ','
                                          : ' ';
    }
    bool quoted = false, tab = false, comma = false;
    for (const char c : content) {
      if (c == '"') quoted = !quoted;
      if (quoted) continue;
      if (c == ';') return ';';
      tab = tab || c == '\t';
      comma = comma || c == ',';
    }
    return tab ? '\t' : comma ? ',' : ' ';
  }

  // A quoted field from content[i] (its opening quote); i ends past the closing quote.
  TField QuotedField(std::string_view content, std::size_t& i) {
    const std::size_t open = i++;
    std::size_t from = i;
    std::string* unescaped = nullptr;
    for (;;) {
      const std::size_t q = content.find('"', i);
      if (q == std::string_view::npos)
        Fail("a quote that is not closed on its line", FieldColumn());
      if (q + 1 < content.size() && content[q + 1] == '"') {  // "" stands for one quote
        if (unescaped == nullptr) {
          scratch_.emplace_back();
          unescaped = &scratch_.back();
        }
        unescaped->append(content.substr(from, q + 1 - from));
        i = from = q + 2;
        continue;
      }
      i = q + 1;
      if (unescaped == nullptr) return {content.substr(open + 1, q - open - 1), true};
      unescaped->append(content.substr(from, q - from));
      return {*unescaped, true};
    }
  }

  std::size_t FieldColumn() const { return fields_.size() + 1; }

  // After a quoted field only spaces may come before the separator.
  void AfterQuote(std::string_view content, std::size_t& i, char separator) {
    while (i < content.size() && (content[i] == ' ' || content[i] == '\t') &&
           content[i] != separator)
      ++i;
    if (i < content.size() && content[i] != separator)
      Fail("expected a separator after the closing quote, found " + Quoted(content.substr(i, 1)),
           fields_.size());
  }

  // The field is written into the vector member by member: a copy of a whole field from
  // the stack would wait for the narrower stores that made it.
  void AddField(const TField& Field) {
    TField& added = fields_.emplace_back();
    added.Text = Field.Text;
    added.Quoted = Field.Quoted;
  }

  void SplitFields(std::string_view content) {
    fields_.clear();
    scratch_.clear();
    bool quotes = false;
    separator_ = SeparatorOf(content, quotes);
    if (separator_ == ' ') {
      std::size_t i = 0;
      while (i < content.size()) {
        while (i < content.size() && content[i] == ' ') ++i;
        if (i == content.size()) break;
        if (content[i] == '"') {
          AddField(QuotedField(content, i));
          AfterQuote(content, i, ' ');
          continue;
        }
        const std::size_t from = i;
        while (i < content.size() && content[i] != ' ') ++i;
        AddField({content.substr(from, i - from), false});
      }
      return;
    }
    std::size_t i = 0;
    for (;;) {
      while (i < content.size() &&
             (content[i] == ' ' || (content[i] == '\t' && separator_ != '\t')))
        ++i;
      if (quotes && i < content.size() && content[i] == '"') {
        AddField(QuotedField(content, i));
        AfterQuote(content, i, separator_);
      } else {
        const std::size_t at = content.find(separator_, i);
        const std::size_t end = at == std::string_view::npos ? content.size() : at;
        AddField({Trim(content.substr(i, end - i)), false});
        i = end;
      }
      if (i >= content.size()) break;
      ++i;                        // past the separator
      if (i == content.size()) {  // a separator ends the line: an empty last field
        AddField({std::string_view(), false});
        break;
      }
    }
  }

  // A number in this line's fields: with a comma as the decimal mark in a line split at
  // semicolons.
  bool IsNumber(std::string_view Field) {
    Extended ignored;
    return ParseDecimal(NumberText(Field), ignored);
  }

  std::string_view NumberText(std::string_view Field) {
    if (separator_ != ';') return Field;
    const std::size_t comma = Field.find(',');
    if (comma == std::string_view::npos || Field.find(',', comma + 1) != std::string_view::npos ||
        Field.find('.') != std::string_view::npos)
      return Field;
    number_.assign(Field);
    number_[comma] = '.';
    return number_;
  }

  bool IsHeader() {
    bool named = false;
    for (const TField& field : fields_) {
      if (IsNumber(field.Text)) return false;
      if (!IsMissing(field.Text)) named = true;
    }
    return named;
  }

  // The header and the first data row fix the columns: a row-name column is one the header
  // leaves unnamed, or one the header lacks.
  void FixColumns() {
    if (header_ && !headerNames_.empty() && headerNames_.front().empty() &&
        headerNames_.size() >= 2) {
      rowNames_ = true;
      headerNames_.erase(headerNames_.begin());
    } else if (header_ && fields_.size() == headerNames_.size() + 1) {
      rowNames_ = true;
    }
    columns_ = header_ ? headerNames_.size() : fields_.size() - (rowNames_ ? 1 : 0);
    data_.Columns = header_ ? headerNames_ : std::vector<std::string>(columns_);
    if (options_.Weights) data_.WColumn = ColumnOf(*options_.Weights);
    if (options_.Columns) {
      data_.XColumn = ColumnOf(options_.Columns->X);
      data_.YColumn = ColumnOf(options_.Columns->Y);
    } else if (options_.Weights && columns_ == 3) {
      // x and y are the two columns that do not hold the weights, in the file's order.
      data_.XColumn = data_.WColumn == 0 ? 1 : 0;
      data_.YColumn = data_.WColumn == 2 ? 1 : 2;
    } else if (columns_ > 2) {
      ChooseColumns();
    }
    if (data_.WColumn >= 0 && (data_.WColumn == data_.XColumn || data_.WColumn == data_.YColumn))
      throw EDataError(name_ + ": the weights' column " + std::to_string(data_.WColumn + 1) +
                       " is also " + (data_.WColumn == data_.XColumn ? "x" : "y"));
    if (header_) {
      const auto name = [&](std::int32_t c) {
        return static_cast<std::size_t>(c) < data_.Columns.size()
                   ? data_.Columns[static_cast<std::size_t>(c)]
                   : std::string();
      };
      data_.XName = name(data_.XColumn);
      data_.YName = name(data_.YColumn);
      if (data_.WColumn >= 0) data_.WName = name(data_.WColumn);
    }
    fixed_ = true;
  }

  std::string ColumnList() const {
    std::string list;
    for (std::size_t c = 0; c < columns_; ++c) {
      if (c > 0) list += ", ";
      list += std::to_string(c + 1);
      if (c < data_.Columns.size() && !data_.Columns[c].empty())
        list += " " + Quoted(data_.Columns[c]);
    }
    return list;
  }

  [[noreturn]] void ChooseColumns() const {
    throw EColumnChoiceNeeded(name_ + ": " + std::to_string(columns_) + " data columns (" +
                                  ColumnList() +
                                  "); choose x and y with --columns X,Y (by name or number)",
                              data_.Columns);
  }

  std::int32_t ColumnOf(const std::string& Choice) const {
    const bool number = !Choice.empty() && Choice.size() < 10 &&
                        Choice.find_first_not_of("0123456789") == std::string::npos;
    if (number) {
      const long c = std::strtol(Choice.c_str(), nullptr, 10);
      if (c >= 1 && static_cast<std::size_t>(c) <= columns_)
        return static_cast<std::int32_t>(c - 1);
    }
    for (std::size_t c = 0; c < data_.Columns.size(); ++c)
      if (data_.Columns[c] == Choice) return static_cast<std::int32_t>(c);
    throw EDataError(name_ + ": no column " + (number ? Choice : Quoted(Choice)) +
                     "; the data columns are " + ColumnList());
  }

  std::string RoleOf(std::size_t column) const {
    if (static_cast<std::int32_t>(column) == data_.XColumn) return "x";
    if (static_cast<std::int32_t>(column) == data_.YColumn) return "y";
    if (static_cast<std::int32_t>(column) == data_.WColumn) return "w";
    return column < data_.Columns.size() && !data_.Columns[column].empty()
               ? Quoted(data_.Columns[column])
               : "column " + std::to_string(column + 1);
  }

  // The file's column of data column c, for messages.
  std::size_t FileColumn(std::size_t c) const { return c + 1 + (rowNames_ ? 1 : 0); }

  void Line(std::string_view line) {
    const std::string_view content = Trim(line);
    if (content.empty() || content.front() == '#') return;
    SplitFields(content);
    if (first_) {
      first_ = false;
      if (IsHeader()) {
        header_ = true;
        for (const TField& field : fields_) headerNames_.push_back(Printable(field.Text));
        return;
      }
    }
    if (!fixed_) FixColumns();
    Row();
  }

  void Row() {
    const std::size_t skip = rowNames_ ? 1 : 0;
    const std::size_t have = fields_.size() >= skip ? fields_.size() - skip : 0;
    // A file of one column has no y: the row ends where y should be.
    const std::size_t needed = std::max<std::size_t>(
        2, static_cast<std::size_t>(std::max({data_.XColumn, data_.YColumn, data_.WColumn})) + 1);
    const std::size_t expected = std::max(columns_, needed);
    if (have < expected) {
      const std::size_t c = have;
      if (expected == 2 && !options_.Columns)
        Fail("expected a number for " + RoleOf(c) + ", found the end of the line", FileColumn(c));
      Fail("expected a field for " + RoleOf(c) + ", found the end of the line", FileColumn(c));
    }
    if (have > expected) {
      const std::string after =
          expected == 2 && !options_.Columns ? "x and y" : std::to_string(expected) + " fields";
      Fail("expected the end of the line after " + after + ", found " +
               Quoted(fields_[skip + expected].Text),
           FileColumn(expected));
    }
    const auto x = static_cast<std::size_t>(data_.XColumn),
               y = static_cast<std::size_t>(data_.YColumn);
    const std::string_view xText = fields_[skip + x].Text, yText = fields_[skip + y].Text;
    const bool xMissing = IsMissing(xText), yMissing = IsMissing(yText);
    const bool weighted = data_.WColumn >= 0;
    const auto w = static_cast<std::size_t>(weighted ? data_.WColumn : 0);
    if (xMissing || yMissing) {
      // The other value must still be a number or missing: a fault is not hidden by a gap.
      if (!xMissing) Number(xText, x);
      if (!yMissing) Number(yText, y);
      if (weighted) Weight(fields_[skip + w].Text, w);
      if (missingRows_++ == 0) firstMissingLine_ = static_cast<std::int64_t>(line_);
      return;
    }
    const Extended xv = Number(xText, x);
    if (options_.KeepTexts) data_.XText.Add(NumberText(xText));
    const Extended yv = Number(yText, y);
    if (options_.KeepTexts) data_.YText.Add(NumberText(yText));
    if (data_.X.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      Fail("more than 2147483647 points");
    Grow(data_.X);
    Grow(data_.Y);
    data_.X.push_back(xv);
    data_.Y.push_back(yv);
    if (weighted) {
      const std::string_view wText = fields_[skip + w].Text;
      const Extended wv = Weight(wText, w);
      if (options_.KeepTexts) data_.WText.Add(NumberText(wText));
      Grow(data_.W);
      data_.W.push_back(wv);
    }
    if ((data_.X.size() & 0xFFF) == 0 || data_.X.size() == data_.X.capacity()) Hold();
  }

  Extended Number(std::string_view Field, std::size_t Column) {
    Extended value = 0;
    bool overflow = false;
    const std::string_view text = NumberText(Field);
    if (ParseShortDecimal(text, value) || ParseDecimal(text, value, &overflow)) return value;
    NumberFault(Field, Column, overflow);
  }

  // A weight: a finite number, 0 or more. A missing one is refused, not dropped: a weight
  // of 0 is the way to leave a point out.
  Extended Weight(std::string_view Field, std::size_t Column) {
    if (IsMissing(Field))
      Fail("expected a weight for w, found " +
               (Field.empty() ? std::string("an empty field") : Quoted(Field)) +
               " (a weight of 0 leaves a point out)",
           FileColumn(Column));
    const Extended value = Number(Field, Column);
    if (value < 0)
      Fail("expected a weight of 0 or more for w, found " + Quoted(Field), FileColumn(Column));
    return value;
  }

  [[noreturn]] void NumberFault(std::string_view Field, std::size_t Column, bool Overflow) const {
    const std::string what = RoleOf(Column);
    const std::size_t column = FileColumn(Column);
    if (Overflow)
      Fail(Quoted(Field) + " is beyond the range of extended reals (about 1.19e4932)", column);
    std::string found = "found " + Quoted(Field);
    std::string lower(Field.substr(0, 64));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("inf") != std::string::npos || lower.find("nan") != std::string::npos)
      Fail("expected a finite number for " + what + ", " + found, column);
    if (Field.find(',') != std::string_view::npos)
      found += separator_ == ';' ? " (a decimal comma with no point, and no digit grouping)"
                                 : " (a decimal comma is read only in lines split at semicolons)";
    Fail("expected a number for " + what + ", " + found, column);
  }

  const std::string name_;
  const TReadOptions& options_;
  std::uint64_t expectedBytes_ = 0, fedBytes_ = 0;  // the input's size, if known; bytes so far
  TUserData data_;
  std::size_t line_ = 0;
  // The bytes: an open UTF-8 sequence, a CR at the end of the last chunk, the start.
  int continuation_ = 0;
  unsigned low_ = 0x80, high_ = 0xBF;
  bool afterReturn_ = false, atStart_ = true;
  std::string head_;   // the first bytes, until there are three
  std::string carry_;  // a line begun in an earlier chunk
  // The line being read.
  std::vector<TField> fields_;
  // Fields with "" unescaped, which fields_ view: a deque, so that a later one never moves
  // an earlier one (a short string lives inside its element).
  std::deque<std::string> scratch_;
  std::string number_;  // a number with its decimal comma as a point
  char separator_ = ' ';
  // The columns.
  bool first_ = true, header_ = false, fixed_ = false, rowNames_ = false;
  std::vector<std::string> headerNames_;
  std::size_t columns_ = 0;
  std::int64_t missingRows_ = 0, firstMissingLine_ = 0;
};

TUserData Read(int Descriptor, const std::string& Name, const TReadOptions& Options,
               std::uint64_t Bytes) {
  try {
    TReader reader(Name, Options, Bytes);
    std::vector<char> buffer(kChunk);
    for (;;) {
      const ssize_t n = ::read(Descriptor, buffer.data(), kChunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw EDataError(Name + ": cannot read: " + std::strerror(errno));
      }
      if (n == 0) break;
      reader.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    return reader.Finish();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

}  // namespace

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

bool ParseDecimal(std::string_view Text, Extended& Value, bool* Overflow) {
  if (Overflow != nullptr) *Overflow = false;
  if (ParseShortDecimal(Text, Value)) return true;
  const decimal::TDecimalScan s = decimal::ScanDecimal(Text);
  if (!s.Valid) return false;
  if (s.Zero()) {
    Value = s.Negative ? -Extended{0} : Extended{0};
    return true;
  }
  if (s.LeadingIsAll && s.LeadingExponent >= -27 && s.LeadingExponent <= 27) {
    Value = ExactTimesPowerOfTen(s.Leading, s.LeadingExponent, s.Negative);
    return true;
  }
  // Far outside the range the value is known without converting it: at least 10^4933
  // overflows, below 10^-4951 (under half the smallest subnormal) is a zero of its sign.
  if (s.Lead >= 4933) {
    if (Overflow != nullptr) *Overflow = true;
    return false;
  }
  if (s.Lead < -4951) {
    Value = s.Negative ? -Extended{0} : Extended{0};
    return true;
  }
  const std::string text(Text);
  char* end = nullptr;
  const Extended v = strtold_l(text.c_str(), &end, CLocale());
  if (std::isinf(v)) {
    if (Overflow != nullptr) *Overflow = true;
    return false;
  }
  Value = v;  // an underflow to a subnormal or zero is the nearest extended real
  return true;
}

TUserData ParseData(std::string_view Text, const std::string& Name, const TReadOptions& Options) {
  try {
    TReader reader(Name, Options, Text.size());
    for (std::size_t at = 0; at < Text.size(); at += kChunk) reader.Feed(Text.substr(at, kChunk));
    return reader.Finish();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

TUserData ReadDataFrom(int Descriptor, const std::string& Name, const TReadOptions& Options) {
  struct stat info {};
  if (::fstat(Descriptor, &info) != 0)
    throw EDataError(Name + ": cannot read: " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) throw EDataError(Name + ": cannot read: it is a folder");
  // Regular files, pipes, sockets and terminals hold text; a device may be endless or
  // have effects when read.
  if (S_ISCHR(info.st_mode) && ::isatty(Descriptor) == 0)
    throw EDataError(Name + ": cannot read: not a regular file");
  if (S_ISBLK(info.st_mode)) throw EDataError(Name + ": cannot read: not a regular file");
  const std::uint64_t bytes = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
  return Read(Descriptor, Name, Options, bytes);
}

TUserData ReadDataFile(const std::string& Path, const TReadOptions& Options) {
  if (Path == "-") return ReadDataFrom(STDIN_FILENO, std::string(kStandardInputName), Options);
  const std::string name = Printable(std::filesystem::path(Path).filename().string());
  if (Path.empty()) throw EDataError("cannot read a file without a name");
  struct stat info {};
  if (::stat(Path.c_str(), &info) != 0)
    throw EDataError(name + ": cannot read: " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) throw EDataError(name + ": cannot read: it is a folder");
  // A FIFO would block the open until a writer comes, and a device may never end: only a
  // regular file is opened by name.
  if (!S_ISREG(info.st_mode)) throw EDataError(name + ": cannot read: not a regular file");
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw EDataError(name + ": cannot read: " + std::strerror(errno));
  struct TClose {
    int fd;
    ~TClose() { ::close(fd); }
  } const closer{fd};
  // Swapped for another kind between the look and the open: read only what was looked at.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
    throw EDataError(name + ": cannot read: not a regular file");
  return Read(fd, name, Options, static_cast<std::uint64_t>(opened.st_size));
}

}  // namespace quillon
