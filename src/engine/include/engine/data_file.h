// The user's own data: a plain text file of columns, as spreadsheets, R, pandas, numpy and
// database shells write them, of which two are x and y. The rules, in the order they apply
// (docs/guide/data-files-options.md has them with examples, and the options as pandas and
// R name them):
//
//  1. Bytes. A UTF-16 (LE or BE) or UTF-8 byte-order mark decides the encoding; without one
//     the text is UTF-8. TReadOptions::Encoding chooses another (Windows-1252, Latin-1,
//     UTF-16 without a mark). A NUL byte, or a byte that is not UTF-8, is refused with the
//     encoding that would read it where one would.
//  2. Lines end in LF, CRLF or CR alone. SkipRows lines are left out first. Blank lines and
//     comments are ignored: a line starting with '#', or with Comment given, the text from
//     its prefix on (outside quotes). A quoted field may hold line breaks (RFC 4180).
//  3. Fields are separated by semicolons, tabs, commas or spaces: a line that holds a
//     semicolon (outside quotes) is split at semicolons, else one with a tab at tabs, else
//     one with a comma at commas (never with Decimal ','), else at runs of spaces; Separator
//     splits every line at one. Spaces around a field are ignored, inside quotes too for a
//     number. A field in double quotes may hold separators, and "" stands for one quote; the
//     quotes are not part of the field. In a tab line an empty first or last field is a
//     missing value.
//  4. A first line none of whose fields is a number is a header naming the columns (never
//     with NoHeader); so is, in a file without one, the last '#' line before the first row
//     when it names as many columns as the row has. A line of names right under the header
//     (units: "°C") is skipped. A row-name or index column is skipped: the header's first
//     name is empty and at least two names follow (R's write.csv, pandas' to_csv), or the
//     header is one field shorter than the rows (R's write.table); a note says so when it
//     holds numbers that do not count rows.
//  5. Numbers are decimals: an optional sign, digits with at most one decimal mark, an
//     optional exponent (<quillon/DecimalText.h>). The mark is a point; in a line split at
//     semicolons a lone comma is one too ("1,5" is 1.5), unless Decimal says which. Digit
//     grouping is read only with Thousands, in groups of three. A file whose commas and
//     points could each be the decimal mark or grouping ("10,125;1.234") is refused with both
//     readings. Each number becomes the extended real nearest to it, whatever the locale,
//     and its text is kept (with a point) for the exact reference.
//  6. NA, NaN, nan, an empty field, the NaValues and the fields a short row lacks are missing
//     values. A file with any is refused (EMissingValues) unless DropMissing drops such rows;
//     rows are dropped whole, as R's na.omit does, and counted.
//  7. A file of more than two data columns needs a choice of two (Columns), by header name or
//     by number (1 is the first data column); without one it is refused with
//     EColumnChoiceNeeded. A column of weights may be chosen too (Weights); in a file of
//     three data columns the other two are then x and y.
//
// Every refusal is an EDataError whose fault names the file, the line, the column and the
// field as it stands, what was expected, and the options that would read the file (hints),
// which each front end words in its own terms: quillon-report as flags, the window as its
// import dialog's fields, Python as keywords. Reading is bounded: the input is read in
// chunks, each checked as it arrives, and what is kept counts against WorkLimitBytes()
// (EOutOfMemory beyond it); a line costs a small multiple of its length. A regular file
// that changes while it is read is refused. Reading never writes anything.
#pragma once

#include <quillon/Support.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The reader's options, as pandas names them; each one a fault's hint may point to.
enum class TReadOption : std::uint8_t {
  Columns,      // x and y (and weights): --columns, usecols
  Weights,      // the weights' column
  DropMissing,  // leave out rows with a missing value: --drop-missing, dropna()
  Separator,    // sep
  Decimal,      // decimal
  Thousands,    // thousands
  Comment,      // comment
  NaValues,     // na_values
  Encoding,     // encoding
  SkipRows,     // skiprows
  NoHeader,     // header=None
};

// The encodings read. Utf16 is told by its byte-order mark, little endian without one.
enum class TEncoding : std::uint8_t { Utf8, Utf16, Utf16LE, Utf16BE, Latin1, Cp1252 };

// The encoding of a name as Python's codecs spell it, in any case, '-' or '_' or neither:
// "utf-8", "utf-8-sig", "utf-16", "utf-16-le", "utf-16be", "latin-1", "iso-8859-1",
// "cp1252", "windows-1252"; nothing for any other name.
std::optional<TEncoding> EncodingNamed(std::string_view Name);
// The name of an encoding: "utf-8", "utf-16", "utf-16-le", "utf-16-be", "latin-1", "cp1252".
std::string_view EncodingName(TEncoding Encoding);

// One option and its value as text ("cp1252", ";", "1"); empty for a switch, or where the
// user must give it (the columns).
struct TOptionValue {
  TReadOption Option;
  std::string Value;
};

// One way to read a refused file: options to give together, and what the file then reads
// as, in the engine's words ("10.125 and 1234"), or empty.
struct TReadHint {
  std::vector<TOptionValue> Options;
  std::string Reading;
};

// A fault of a data file, or a note on one: where (Line and Column from 1; 0 where it is
// the whole file or the whole line), what, the field as it stands (printable, cut), and the
// ways to read it, in order: one hint, or two where the file reads two ways.
struct TDataFault {
  std::string File;
  std::int64_t Line = 0;
  std::int64_t Column = 0;
  std::string What;
  std::string Field;
  std::vector<TReadHint> Hints;

  // "File, line L, column C: What", without the hints, which name no front end's terms.
  std::string Text() const;
};

// A data file that cannot be read or is not what a data file must be. what() is the
// fault's Text(); a front end adds the hints in its own words (MessageWithHints).
class EDataError : public EQuillonError {
 public:
  explicit EDataError(std::string Message);  // a fault of no file, line or hint
  explicit EDataError(TDataFault Fault);
  const TDataFault& Fault() const { return fault_; }

 private:
  TDataFault fault_;
};

// More than two data columns and no choice of two. Count is how many; Columns their header
// names in the file's order, or empty where the file has no header.
class EColumnChoiceNeeded : public EDataError {
 public:
  EColumnChoiceNeeded(TDataFault Fault, std::size_t Count, std::vector<std::string> Columns)
      : EDataError(std::move(Fault)), Count(Count), Columns(std::move(Columns)) {}
  std::size_t Count;
  std::vector<std::string> Columns;
};

// Rows with a missing value and no leave to drop them: how many, and the first one's line.
class EMissingValues : public EDataError {
 public:
  EMissingValues(TDataFault Fault, std::int64_t Rows, std::int64_t FirstLine)
      : EDataError(std::move(Fault)), Rows(Rows), FirstLine(FirstLine) {}
  std::int64_t Rows;
  std::int64_t FirstLine;
};

// Options that cannot go together or cannot be: which one, and why ("a separator is one
// character, not a quote, a digit, a letter, '.', '+' or '-'").
class EReadOptionError : public EQuillonError {
 public:
  EReadOptionError(TReadOption Option, std::string Message)
      : EQuillonError(std::move(Message)), Option(Option) {}
  TReadOption Option;
};

// How a front end words the hints of a fault: the text after "; " for the hints given.
using THintWords = std::function<std::string(const std::vector<TReadHint>& Hints)>;

// The fault's Text() and its hints in the front end's words: "Text; Words(Hints)", or the
// Text alone without hints.
std::string MessageWithHints(const TDataFault& Fault, const THintWords& Words);

// The hints in a front end's words: each hint's options named by Name and joined by And,
// followed by " (reading)" where the hint has one; the hints joined by Or.
std::string JoinHints(const std::vector<TReadHint>& Hints, std::string_view Or,
                      std::string_view And,
                      const std::function<std::string(const TOptionValue&)>& Name);

// Which two columns are x and y: each a header name, or a number from 1 (the first data
// column; a row-name column is not one).
struct TColumnChoice {
  std::string X, Y;
};

// Each option as pandas' read_csv names it; none given, the detection the rules describe.
// An option turns off the detection it replaces, and nothing else.
struct TReadOptions {
  std::optional<TColumnChoice> Columns;
  bool DropMissing = false;  // leave out rows with a missing value in x or y, and count them
  // Keep the decimals as written (TUserData::XText, YText), which only the exact reference
  // reads; without them a big file takes about half the memory.
  bool KeepTexts = true;
  // The column of weights, by header name or number as Columns; none without it. Weights
  // are as numpy.polyfit's w: each multiplies its point's residual.
  std::optional<std::string> Weights = std::nullopt;
  // sep: every line split at this byte; ' ' splits at runs of spaces and tabs (pandas'
  // sep=r"\s+", R's sep=""). Not a quote, a digit, a letter, '.', '+' or '-'.
  std::optional<char> Separator = std::nullopt;
  // decimal: '.' or ','; then the other is never a decimal mark, and ',' never separates
  // fields unless Separator says so.
  std::optional<char> Decimal = std::nullopt;
  // thousands: ',', '.', '\'', ' ' or '_', between groups of three digits before the
  // decimal mark. Given '.', the decimal mark is ',' unless Decimal says otherwise.
  std::optional<char> Thousands = std::nullopt;
  // comment: from this prefix to the line's end is ignored (outside quotes), and '#' is no
  // longer a comment.
  std::optional<std::string> Comment = std::nullopt;
  // na_values: more fields that are missing values, besides NA, NaN, nan and empty.
  std::vector<std::string> NaValues = {};
  // encoding: the file's; none given, its byte-order mark, else UTF-8.
  std::optional<TEncoding> Encoding = std::nullopt;
  // skiprows: lines left out at the start, whatever they hold (counted in line numbers).
  std::int64_t SkipRows = 0;
  // header=None: the first line is a row too; columns are chosen by number.
  bool NoHeader = false;
  // x values alone, where a fit is to be evaluated (quillon-report --predict): x is the
  // first data column, or Columns' X; no y is read and Y stays empty. Further columns are
  // let be, so long as every row has them. Not with Weights.
  bool XOnly = false;
};

// Raises EReadOptionError for options that cannot be, or cannot go together.
void CheckReadOptions(const TReadOptions& Options);

// Decimal texts back to back in one buffer: a few bytes a text instead of a string each.
class TDecimalTexts {
 public:
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_.data() + begin, ends_[i] - begin);
  }
  void Add(std::string_view Text);
  // Room for Texts texts of Bytes bytes in all, taken before they are added.
  void Reserve(std::size_t Texts, std::size_t Bytes);
  // The bytes of the texts, back to back.
  std::size_t TextBytes() const { return text_.size(); }
  // Views of every text, for the exact unit.
  std::vector<std::string_view> Views() const;
  // The storage held, in bytes.
  std::size_t Bytes() const { return text_.capacity() + ends_.capacity() * sizeof(std::size_t); }

 private:
  std::vector<char> text_;
  std::vector<std::size_t> ends_;
};

struct TUserData {
  std::string Name;                       // the file's name, without its folder, printable
  std::string XName, YName;               // the chosen columns' header names; empty without one
  std::vector<Extended> X, Y;             // the extended reals nearest to the decimals
  TDecimalTexts XText, YText;             // the decimals as written (a decimal comma as a point),
                                          // empty unless TReadOptions::KeepTexts
  std::vector<Extended> W;                // the weights, with TReadOptions::Weights; else empty
  TDecimalTexts WText;                    // their decimals, as XText
  std::string WName;                      // the weights' header name; empty without one
  std::vector<std::string> Columns;       // every data column's name; empty without a header
  std::size_t NumColumns = 0;             // how many data columns the file has
  std::int32_t XColumn = 0, YColumn = 1;  // the chosen ones, counted from 0 in Columns
  std::int32_t WColumn = -1;              // the weights' column; -1 for none
  std::int64_t DroppedRows = 0;           // rows left out for a missing value
  std::vector<TDataFault> Notes;          // what a user should know that is no fault: a
                                          // row-name column that holds numbers

  std::int32_t NumPoints() const { return static_cast<std::int32_t>(X.size()); }
};

// The name standard input goes by.
inline constexpr std::string_view kStandardInputName = "standard input";

// Reads the file at Path; "-" reads standard input. Only regular files, pipes and
// terminals are read: folders and devices (named by their path) are refused before a byte
// is read. A regular file whose size or modification time changes while it is read is
// refused ("changed while it was read"), never read short.
TUserData ReadDataFile(const std::string& Path, const TReadOptions& Options = {});

// Reads data from an open file descriptor, naming Name in its messages.
TUserData ReadDataFrom(int Descriptor, const std::string& Name, const TReadOptions& Options = {});

// Reads data from Text, naming Name in its messages.
TUserData ParseData(std::string_view Text, const std::string& Name,
                    const TReadOptions& Options = {});

// The extended real nearest to a decimal in the form above (a point as the mark), or false
// for any other text (and for a value beyond the extended range, with *Overflow set).
bool ParseDecimal(std::string_view Text, Extended& Value, bool* Overflow = nullptr);

}  // namespace quillon

namespace quillon {

// What the reader makes of the first lines of a file, for a dialog that shows it before
// the file is read: each line's role and its fields as split, the columns, and the fault
// that stops the reading, if any, within those lines.
struct TPreviewLine {
  enum TRole : std::uint8_t { Skipped, Comment, Header, Units, Data, Missing };
  std::int64_t Line = 0;  // the first line of the record
  TRole Role = Data;
  std::vector<std::string> Fields;  // printable, each cut to 40 bytes, at most 64
};

struct TDataPreview {
  std::vector<TPreviewLine> Lines;
  std::vector<std::string> Columns;  // the header's names (empty without one)
  std::size_t NumColumns = 0;
  std::int32_t XColumn = 0, YColumn = 1;
  bool RowNames = false;                 // the first field of each row is a row name
  TEncoding Encoding = TEncoding::Utf8;  // as read: given, or told by the byte-order mark
  char Separator = 0;                    // of the first row; 0 before one
  std::optional<TDataFault> Fault;       // what stops the reading, if it stops
};

// The first Rows rows of the file at Path (at most 1 MiB of it), as ReadDataFile would read
// them with Options; a missing column choice is no fault here (x and y are the first two).
TDataPreview PreviewDataFile(const std::string& Path, const TReadOptions& Options,
                             std::size_t Rows = 20);
TDataPreview PreviewData(std::string_view Text, const std::string& Name,
                         const TReadOptions& Options, std::size_t Rows = 20);

}  // namespace quillon
