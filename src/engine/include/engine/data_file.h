// The user's own data: a plain text file of columns, as spreadsheets, R and pandas write
// them, of which two are x and y.
//
//  - Lines end in LF, CRLF or CR alone. A UTF-8 byte-order mark is skipped. Lines that
//    start with '#' and blank lines are ignored.
//  - Fields are separated by semicolons, tabs, commas or spaces: a line that holds a
//    semicolon (outside quotes) is split at semicolons, else one that holds a tab at tabs,
//    else one that holds a comma at commas, else at runs of spaces. Spaces around a field
//    are ignored. A field in double quotes may hold separators, and "" stands for one
//    quote (RFC 4180); the quotes are not part of the field ("8.3" is the number 8.3,
//    "Girth" the name Girth). A quote must close on its line.
//  - A first line none of whose fields is a number is a header naming the columns. A
//    row-name or index column is recognised and skipped: the header's first name is empty
//    (R's write.csv, pandas' to_csv), or the header is one field shorter than the rows (R's
//    write.table).
//  - Numbers are decimals: an optional sign, digits with at most one decimal point, an
//    optional exponent ("-1.5", ".5", "2e-3", "+7"; <quillon/DecimalText.h>). In a line
//    split at semicolons a comma is the decimal mark ("1,5" is 1.5). Each becomes the
//    extended real nearest to it, whatever the locale, and its text is kept (with a point)
//    for the exact reference. Infinities, hexadecimal and digit grouping are refused.
//  - NA, NaN, nan and an empty field are missing values. A file with any is refused
//    (EMissingValues) unless the options drop such rows; rows are dropped whole, as R's
//    na.omit does, and counted.
//  - A file of more than two data columns needs a choice of two (TReadOptions::Columns),
//    by header name or by number (1 is the first data column); without one it is refused
//    with EColumnChoiceNeeded, which lists the columns. A column of weights may be chosen
//    too (TReadOptions::Weights); in a file of three data columns the other two are then
//    x and y. A weight is a finite number, 0 or more; a missing or negative one is refused
//    with its line and column, whatever the options.
//
// Every other fault raises EDataError with a message naming the file, the line and the
// column, and what was expected there:
//   "data.csv, line 7, column 2: expected a number for y, found \"abc\""
// Reading is bounded: the input is read in chunks, each checked for NUL bytes and UTF-8
// as it arrives (so an endless stream of zeros is refused at its first byte), and what is
// kept counts against WorkLimitBytes() (EOutOfMemory beyond it). Reading never writes
// anything, and the file is only read.
#pragma once

#include <quillon/Support.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// A data file that cannot be read or is not what a data file must be.
class EDataError : public EQuillonError {
 public:
  using EQuillonError::EQuillonError;
};

// More than two data columns and no choice of two. Columns are the data columns' names
// (empty where the file has no header), in the file's order.
class EColumnChoiceNeeded : public EDataError {
 public:
  EColumnChoiceNeeded(std::string Message, std::vector<std::string> Columns)
      : EDataError(std::move(Message)), Columns(std::move(Columns)) {}
  std::vector<std::string> Columns;
};

// Rows with a missing value and no leave to drop them: how many, and the first one's line.
class EMissingValues : public EDataError {
 public:
  EMissingValues(std::string Message, std::int64_t Rows, std::int64_t FirstLine)
      : EDataError(std::move(Message)), Rows(Rows), FirstLine(FirstLine) {}
  std::int64_t Rows;
  std::int64_t FirstLine;
};

// Which two columns are x and y: each a header name, or a number from 1 (the first data
// column; a row-name column is not one).
struct TColumnChoice {
  std::string X, Y;
};

struct TReadOptions {
  std::optional<TColumnChoice> Columns;
  bool DropMissing = false;  // leave out rows with a missing value in x or y, and count them
  // Keep the decimals as written (TUserData::XText, YText), which only the exact reference
  // reads; without them a big file takes about half the memory.
  bool KeepTexts = true;
  // The column of weights, by header name or number as Columns; none without it. Weights
  // are as numpy.polyfit's w: each multiplies its point's residual.
  std::optional<std::string> Weights = std::nullopt;
};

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
  std::vector<std::string> Columns;       // every data column's name, empty without a header
  std::int32_t XColumn = 0, YColumn = 1;  // the chosen ones, counted from 0 in Columns
  std::int32_t WColumn = -1;              // the weights' column; -1 for none
  std::int64_t DroppedRows = 0;           // rows left out for a missing value

  std::int32_t NumPoints() const { return static_cast<std::int32_t>(X.size()); }
};

// The name standard input goes by.
inline constexpr std::string_view kStandardInputName = "standard input";

// Reads the file at Path; "-" reads standard input. Only regular files, pipes and
// terminals are read: folders and devices are refused before a byte is read.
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
