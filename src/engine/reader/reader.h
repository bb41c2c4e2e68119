// The reader of a data file: the text stream's lines, assembled into records where a quoted
// field holds line breaks, rows skipped and comments dropped, split into fields, the columns
// fixed by the header and the first row, and each row's decimals kept as points, with what
// they hold counted against the work bound. It keeps the file's evidence of its decimal
// mark and separator, and refuses a file that reads two ways.
#pragma once

#include "engine/data_file.h"
#include "reader/columns.h"
#include "reader/decimal_value.h"
#include "reader/faults.h"
#include "reader/fields.h"
#include "reader/text_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon::reader {

// A 64 KiB chunk is read at a time.
inline constexpr std::size_t kChunk = std::size_t{1} << 16;

// Raised by a reader that has the rows a preview asked for.
struct TPreviewDone {};

class TReader final : TLineSink {
 public:
  // Bytes is the size of the input where it is known in advance (a regular file), else 0.
  // With Preview, the lines go there too, and TPreviewDone ends the reading after Rows rows.
  TReader(std::string Name, const TReadOptions& Options, std::uint64_t Bytes = 0,
          TDataPreview* Preview = nullptr, std::size_t Rows = 0);

  void Feed(std::string_view Chunk);
  TUserData Finish();

  const TFaults& Faults() const { return faults_; }
  TEncoding Encoding() const { return stream_.Encoding(); }

 private:
  static constexpr std::size_t kRowsToEstimate = 256;
  // The fields of a first line kept until it may be a header.
  static constexpr std::size_t kFirstFields = 64;

  // A first occurrence in the file, for a message that points back to it.
  struct TSeen {
    std::size_t Line = 0, Column = 0;
    std::string Field;
    bool Seen() const { return Line > 0; }
  };

  void Line(std::string_view Line) override;
  void Held() override { Hold(); }
  bool Record(std::string_view Text);
  bool IsHeader(const std::vector<TField>& Fields);
  bool IsUnits(const std::vector<TField>& Fields);
  std::string Counts(std::size_t Have) const;
  void CommentHeader(std::string_view Content, bool TabEdges);
  void Row(std::string_view Content);
  void ShortRow(std::size_t Have, std::size_t Expected, std::size_t Skip);
  void Missing();
  void CommaLine(std::string_view Content);
  [[noreturn]] void CommaLineFault() const;
  void Marks(std::string_view Text, std::size_t Column);
  void ReserveForTheRest();
  void Hold() const;
  // A number's text as the grammar reads it: spaces inside quotes cut off, the marks made a
  // point. Valid until the next.
  [[gnu::always_inline]] std::string_view NumberTextOf(const TField& Field) {
    return number_.Of(Field.Quoted ? Trim(Field.Text) : Field.Text, fields_.Separator());
  }
  // The number in Field, and (Text) its text as the grammar reads it.
  Extended Number(const TField& Field, std::size_t Column, std::string_view* Text = nullptr);
  [[noreturn]] void NumberFailed(const TField& Field, std::size_t Column, bool Overflow);
  Extended Weight(const TField& Field, std::size_t Column);
  [[gnu::always_inline]] bool IsMissingValue(std::string_view Field) const {
    if (IsMissing(Field)) return true;
    for (const std::string& na : options_.NaValues)
      if (Field == na) return true;
    return false;
  }
  void Show(TPreviewLine::TRole Role);

  TFaults faults_;
  const TReadOptions& options_;
  const TMarks marks_;
  std::uint64_t expectedBytes_ = 0, fedBytes_ = 0;  // the input's size, if known; bytes so far
  TUserData data_;
  TTextStream stream_;
  TFieldSplitter fields_;
  TColumns columns_;
  TNumberText number_;
  bool first_ = true, unitsNext_ = false;
  std::int64_t skipLeft_ = 0;
  std::int64_t missingRows_ = 0, firstMissingLine_ = 0;
  char lastSeparator_ = 0;
  bool tabEdges_ = false;
  std::size_t rowKeep_ = 2;  // the fields a row needs, once the columns are fixed  // the line
                             // being read keeps the tabs at its ends
  // A record whose quoted field holds line breaks: its text so far, its first line, and
  // the bytes split again as it grew (bounded).
  std::string record_;
  std::size_t recordLine_ = 0, recordSplitBytes_ = 0;
  bool recordOpen_ = false;
  // The last '#' line before the first row, which may name the columns.
  std::string lastComment_;
  std::size_t lastCommentLine_ = 0;
  // The evidence of the decimal mark in lines split at semicolons: the first decimal comma
  // and point, and the first of each that could also be digit grouping ("1.234").
  bool trackMarks_ = false;
  TSeen comma_, commaGrouping_, point_, pointGrouping_;
  // The separators: the first line split at ';' that says the file is (a header, or a row
  // with a decimal comma), and the first row split at ',' that reads as one decimal
  // with a comma ("3,75").
  std::size_t semicolonLine_ = 0;
  TSeen commaLine_;
  bool commaLineChecked_ = false;
  // The preview, if one is asked for.
  TDataPreview* preview_ = nullptr;
  std::size_t previewRows_ = 0;
};

}  // namespace quillon::reader
