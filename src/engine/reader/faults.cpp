#include "reader/faults.h"

#include <quillon/Messages.h>

namespace quillon::reader {

std::string Quoted(std::string_view Text) {
  const bool longer = Text.size() > 40;
  std::string q = "\"" + Printable(Text.substr(0, 40));
  if (longer) q += "...";
  return q + "\"";
}

void TFaults::Fail(const std::string& What, std::size_t Column) const {
  std::string where = name_ + ", line " + std::to_string(Line);
  if (Column > 0) where += ", column " + std::to_string(Column);
  throw EDataError(where + ": " + What);
}

void TFaults::FailFile(const std::string& What) const { throw EDataError(name_ + ": " + What); }

}  // namespace quillon::reader
