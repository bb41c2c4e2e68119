// The reader of a data file: the text stream's lines, split into fields, the columns fixed
// by the header and the first row, and each row's decimals kept as points, with what they
// hold counted against the work bound.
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

class TReader final : TLineSink {
 public:
  // Bytes is the size of the input where it is known in advance (a regular file), else 0.
  TReader(std::string Name, const TReadOptions& Options, std::uint64_t Bytes = 0);

  void Feed(std::string_view Chunk);
  TUserData Finish();

 private:
  static constexpr std::size_t kRowsToEstimate = 256;

  void Line(std::string_view Line) override;
  void Held() override { Hold(); }
  void Row();
  void ReserveForTheRest();
  void Hold() const;
  Extended Number(std::string_view Field, std::size_t Column);
  Extended Weight(std::string_view Field, std::size_t Column);
  bool IsNumber(std::string_view Field);

  TFaults faults_;
  const TReadOptions& options_;
  std::uint64_t expectedBytes_ = 0, fedBytes_ = 0;  // the input's size, if known; bytes so far
  TUserData data_;
  TTextStream stream_;
  TFieldSplitter fields_;
  TColumns columns_;
  TNumberText number_;
  bool first_ = true;
  std::int64_t missingRows_ = 0, firstMissingLine_ = 0;
};

}  // namespace quillon::reader
