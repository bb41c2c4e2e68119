// polyfit_files(): data files read with the reader's options as pandas' read_csv names them
// (sep=, decimal=, thousands=, comment=, na_values=, encoding=, skiprows=, header=None),
// their columns chosen by name or by position from 0, and every fault of a file worded in
// Python's terms: the keyword that would read it, never a command-line flag.
#include "convert.h"
#include "errors.h"
#include "results.h"

#include "engine/data_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::python {
namespace {

// Decodes Text as UTF-8, replacing bad bytes, and returns Python's repr of it, so a comma becomes
// ',' with the quotes Python shows.
std::string Repr(const std::string& Text) {
  return py::repr(Steal(PyUnicode_DecodeUTF8(Text.data(), static_cast<Py_ssize_t>(Text.size()),
                                             "replace")))
      .cast<std::string>();
}

// ---- The hints of a file's faults, as keywords.

std::string Keyword(const TOptionValue& Option) {
  // Words one reader option and its value as the polyfit_files keyword that sets it. For example,
  // Decimal with ',' gives decimal=',', and SkipRows with 3 gives skiprows=3, the value written as
  // a number and not quoted.
  const std::string& v = Option.Value;
  switch (Option.Option) {
    case TReadOption::Columns: return "columns=(x, y)";
    case TReadOption::Weights: return "a column of weights";  // polyfit_files reads none
    case TReadOption::DropMissing: return "drop_missing=True";
    // The reader's single space means runs of whitespace, which pandas spells r'\s+'.
    case TReadOption::Separator: return v == " " ? "sep=r'\\s+'" : "sep=" + Repr(v);
    case TReadOption::Decimal: return "decimal=" + Repr(v);
    case TReadOption::Thousands: return "thousands=" + Repr(v);
    case TReadOption::Comment: return "comment=" + Repr(v);
    case TReadOption::NaValues: return "na_values=[" + Repr(v) + "]";
    case TReadOption::Encoding: return "encoding=" + Repr(v);
    case TReadOption::SkipRows: return "skiprows=" + v;
    case TReadOption::NoHeader: return "header=None";
  }
  // Reached only for a value outside the listed options.
  return {};
}

constexpr const char* kColumnsHint =
    "choose x and y with columns=(x, y), each a name or a position from 0";

std::string KeywordHints(const std::vector<TReadHint>& Hints) {
  // A lone columns or drop_missing hint gets a full sentence; every other set of hints goes to
  // JoinHints, with Keyword wording each option.
  if (Hints.size() == 1 && Hints[0].Options.size() == 1) {
    if (Hints[0].Options[0].Option == TReadOption::Columns) return kColumnsHint;
    if (Hints[0].Options[0].Option == TReadOption::DropMissing)
      return "to leave such rows out, use drop_missing=True";
  }
  return "use " + JoinHints(Hints, " or ", ", ", Keyword);
}

// "0 'time', 1 'x', 2 'y'": the columns by position from 0, the first 20 of them.
std::string ColumnList(std::size_t Count, const std::vector<std::string>& Names) {
  constexpr std::size_t kListed = 20;
  // More than 21 columns: the first 20 are listed, then "and N more". With exactly 21, all are
  // listed, since "and 1 more" would save nothing. Count 25 gives 0 to 19 and "and 5 more".
  const std::size_t listed = Count > kListed + 1 ? kListed : Count;
  std::string list;
  for (std::size_t c = 0; c < listed; ++c) {
    if (c > 0) list += ", ";
    list += std::to_string(c);
    // A column with no name, or beyond Names, shows its position alone.
    if (c < Names.size() && !Names[c].empty()) list += " " + Repr(Names[c]);
  }
  if (listed < Count) list += " and " + std::to_string(Count - listed) + " more";
  return list;
}

// ---- The arguments.

// One column as given: a name, or a position from 0.
struct TColumnGiven {
  std::optional<std::string> Name;
  std::int64_t Position = 0;
  // Kept so that error messages quote the argument exactly as the caller wrote it.
  std::string Text;  // as Python shows it
};

// None means no choice was made. Otherwise the argument must be a sequence of exactly two items,
// each a str name or a non-negative integer position.
std::optional<std::pair<TColumnGiven, TColumnGiven>> ColumnsOf(py::handle Columns) {
  if (Columns.is_none()) return std::nullopt;
  const auto refuse = [&] {
    throw py::type_error("columns must be (x, y): two column names or positions from 0, not " +
                         py::repr(Columns).cast<std::string>());
  };
  // A str is refused even though it is a sequence, or 'xy' would be read as two one-letter names.
  // PySequence_Size can fail and set an error, which is cleared before the TypeError is raised.
  if (PyUnicode_Check(Columns.ptr()) || !PySequence_Check(Columns.ptr()) ||
      PySequence_Size(Columns.ptr()) != 2) {
    PyErr_Clear();
    refuse();
  }
  TColumnGiven given[2];
  for (Py_ssize_t i = 0; i < 2; ++i) {
    const py::object item = Steal(PySequence_GetItem(Columns.ptr(), i));
    TColumnGiven& g = given[i];
    g.Text = py::repr(item).cast<std::string>();
    if (PyUnicode_Check(item.ptr())) {
      g.Name = item.cast<std::string>();
    } else if (PyIndex_Check(item.ptr()) && !PyBool_Check(item.ptr())) {
      int overflow = 0;
      const py::object index = Steal(PyNumber_Index(item.ptr()));
      g.Position = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
      // A position too large for 64 bits, or a negative one, raises ValueError.
      if (overflow != 0 || g.Position < 0)
        throw py::value_error("columns=" + py::repr(Columns).cast<std::string>() +
                              ": a position counts from 0, not " + g.Text);
    } else {
      refuse();
    }
  }
  return std::pair{given[0], given[1]};
}

// A one-character option: sep=, decimal=, thousands=.
std::optional<char> CharacterOf(py::handle Value, const char* Keyword, const char* What,
                                bool Whitespace) {
  if (Value.is_none()) return std::nullopt;
  if (!PyUnicode_Check(Value.ptr()))
    throw py::type_error(std::string(Keyword) + " must be a str, not " + TypeName(Value));
  const std::string text = Value.cast<std::string>();
  if (Whitespace && (text == "\\s+" || text == " ")) return ' ';
  if (text.size() != 1)
    throw py::value_error(std::string(Keyword) + "=" + py::repr(Value).cast<std::string>() + ": " +
                          What + " is one character" +
                          (Whitespace ? ", or r'\\s+' for runs of spaces and tabs" : ""));
  return text[0];
}

// A single str or int is one marker and is not iterated, so 'NA' is one marker and not two
// letters. An int is kept as its decimal text, so -999 becomes "-999". Any other sequence is read
// item by item, with the same rules for each item.
std::vector<std::string> NaValuesOf(py::handle Value) {
  std::vector<std::string> markers;
  if (Value.is_none()) return markers;
  const auto add = [&](py::handle Item) {
    if (PyUnicode_Check(Item.ptr()))
      markers.push_back(Item.cast<std::string>());
    else if (PyLong_Check(Item.ptr()) && !PyBool_Check(Item.ptr()))
      markers.push_back(py::str(Item).cast<std::string>());
    else
      throw py::type_error("na_values must be a str or a list of str, not holding " +
                           TypeName(Item));
  };
  if (PyUnicode_Check(Value.ptr()) || PyLong_Check(Value.ptr())) {
    add(Value);
  } else {
    // A dict is refused explicitly, so that its keys are not read as markers.
    if (PyDict_Check(Value.ptr()) || !PySequence_Check(Value.ptr()))
      throw py::type_error("na_values must be a str or a list of str, not " + TypeName(Value));
    for (const py::handle item : py::reinterpret_borrow<py::sequence>(Value)) add(item);
  }
  return markers;
}

std::optional<TEncoding> EncodingOf(py::handle Value) {
  if (Value.is_none()) return std::nullopt;
  if (!PyUnicode_Check(Value.ptr()))
    throw py::type_error("encoding must be a str, not " + TypeName(Value));
  // EncodingNamed decides which spellings are accepted; any name it does not know raises
  // ValueError.
  if (const auto encoding = EncodingNamed(Value.cast<std::string>())) return encoding;
  throw py::value_error("encoding=" + py::repr(Value).cast<std::string>() +
                        " is not one the reader reads: 'utf-8', 'utf-8-sig', 'utf-16', "
                        "'utf-16-le', 'utf-16-be', 'latin-1' or 'cp1252'");
}

std::int64_t SkipRowsOf(py::handle Value) {
  // None is not an index, so skiprows=None raises TypeError; the default is 0, not None.
  if (PyBool_Check(Value.ptr()) || !PyIndex_Check(Value.ptr()))
    throw py::type_error("skiprows must be an integer, the lines left out at the start, not " +
                         TypeName(Value));
  int overflow = 0;
  const py::object index = Steal(PyNumber_Index(Value.ptr()));
  const long long rows = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow != 0 || rows < 0)
    throw py::value_error("skiprows must be 0 or more, not " + py::str(index).cast<std::string>());
  return rows;
}

bool NoHeaderOf(py::handle Header) {
  // Inverts the pandas meaning: None gives true (no header line), and only the exact text 'infer'
  // gives false.
  if (Header.is_none()) return true;
  if (PyUnicode_Check(Header.ptr()) && Header.cast<std::string>() == "infer") return false;
  throw py::value_error(
      "header must be 'infer' (a first line of names is the header) or None (the first line "
      "is a row), not " +
      py::repr(Header).cast<std::string>());
}

// The paths: one str, bytes or path-like, or an iterable of them, each opened once here so
// that a missing file raises FileNotFoundError (or PermissionError, IsADirectoryError) as
// open() raises it.
std::vector<std::string> PathsOf(py::handle Paths) {
  const py::module_ os = py::module_::import("os");
  const py::object builtins = py::module_::import("builtins");
  const auto one = [&](py::handle Path) {
    // os.fsdecode turns bytes and path-like objects into str. Each file is opened and closed here,
    // before any reading starts, so a missing file raises open()'s own error and no file has been
    // read yet.
    std::string path = os.attr("fsdecode")(Path).cast<std::string>();
    builtins.attr("open")(path, "rb").attr("close")();
    // A file literally named "-" gets "./-", so the reader opens the file instead of reading
    // standard input.
    return path == "-" ? "./-" : path;  // the reader takes "-" for standard input
  };
  std::vector<std::string> paths;
  // A single str, bytes or path-like is one path; anything else must be iterable, and each of its
  // items is taken as a path.
  if (PyUnicode_Check(Paths.ptr()) || PyBytes_Check(Paths.ptr()) ||
      PyObject_HasAttrString(Paths.ptr(), "__fspath__")) {
    paths.push_back(one(Paths));
  } else {
    if (!PyObject_HasAttrString(Paths.ptr(), "__iter__"))
      throw py::type_error("paths must be a path or a list of paths, not " + TypeName(Paths));
    for (const py::handle path : py::reinterpret_borrow<py::iterable>(Paths))
      paths.push_back(one(path));
  }
  // An empty list is refused here, before any fitting.
  if (paths.empty()) throw py::value_error("polyfit_files needs at least one file");
  return paths;
}

// The column the reader takes (its number from 1) for each choice, checked against the
// file's columns as its first rows show them; where they show a fault, the choice as given,
// and the reading says what is wrong.
TColumnChoice ChooseColumns(const std::string& Path, const TReadOptions& Read,
                            const std::pair<TColumnGiven, TColumnGiven>& Given,
                            const std::string& Argument) {
  // Only the header and one row are previewed. The file name, used in messages, is the text after
  // the last '/', or the whole path when it has none.
  const TDataPreview preview = PreviewDataFile(Path, Read, 1);
  const std::string file = Path.substr(Path.find_last_of('/') + 1);
  const auto number = [&](const TColumnGiven& g) -> std::string {
    // When the preview itself finds a fault, the choice is passed through unchecked, as a name or
    // as position + 1, so that the full reading reports the fault in its own terms.
    if (preview.Fault) return g.Name ? *g.Name : std::to_string(g.Position + 1);
    if (g.Name) {
      for (std::size_t c = 0; c < preview.Columns.size(); ++c)
        if (preview.Columns[c] == *g.Name) return std::to_string(c + 1);
      throw py::value_error(
          "columns=" + Argument + ": " + file + " has no column " + g.Text +
          (preview.Columns.empty()
               ? "; it has no header: choose its columns by position from 0"
               : "; its columns are " + ColumnList(preview.NumColumns, preview.Columns)));
    }
    // A position must be below the file's data column count: position 2 in a file with 2 columns
    // raises ValueError.
    if (static_cast<std::size_t>(g.Position) >= preview.NumColumns)
      throw py::value_error("columns=" + Argument + ": " + file + " has " +
                            std::to_string(preview.NumColumns) + " data columns (" +
                            ColumnList(preview.NumColumns, preview.Columns) + "), no position " +
                            std::to_string(g.Position));
    return std::to_string(g.Position + 1);
  };
  return TColumnChoice{number(Given.first), number(Given.second)};
}

// The message of a file's fault, in Python's terms.
[[noreturn]] void RaiseFileFault(const EDataError& Error) {
  // A file that needs a column choice gets a message listing its columns and the columns= hint.
  // Every other fault gets its message with hints worded as keywords.
  if (const auto* choice = dynamic_cast<const EColumnChoiceNeeded*>(&Error))
    RaiseDataError(Error.Fault(),
                   Error.Fault().File + ": " + std::to_string(choice->Count) + " data columns (" +
                       ColumnList(choice->Count, choice->Columns) + "); " + kColumnsHint);
  RaiseDataError(Error.Fault(), MessageWithHints(Error.Fault(), KeywordHints));
}

py::object PolyFitFilesPy(py::handle Paths, py::handle Deg, py::handle Terms, py::handle Columns,
                          bool DropMissing, py::handle Threads, py::handle Sep, py::handle Decimal,
                          py::handle Thousands, py::handle Comment, py::handle NaValues,
                          py::handle Encoding, py::handle SkipRows, py::handle Header) {
  // The steps run in order: the options are parsed and checked, then every path is opened, then
  // each file's columns are chosen, and only then does the fitting start. As a result, an argument
  // error raises before any file is read.
  const std::int32_t terms = TermsOfCall("polyfit_files", Deg, Terms);
  TReadOptions read;
  read.DropMissing = DropMissing;
  read.Separator = CharacterOf(Sep, "sep", "a separator", true);
  read.Decimal = CharacterOf(Decimal, "decimal", "the decimal mark", false);
  read.Thousands = CharacterOf(Thousands, "thousands", "the thousands mark", false);
  if (!Comment.is_none()) {
    if (!PyUnicode_Check(Comment.ptr()))
      throw py::type_error("comment must be a str, not " + TypeName(Comment));
    read.Comment = Comment.cast<std::string>();
  }
  read.NaValues = NaValuesOf(NaValues);
  read.Encoding = EncodingOf(Encoding);
  read.SkipRows = SkipRowsOf(SkipRows);
  read.NoHeader = NoHeaderOf(Header);
  const auto columns = ColumnsOf(Columns);
  try {
    // CheckReadOptions checks the options taken together. The option it blames is mapped back to
    // its keyword and the argument as given. Encoding and header are not in the table, so a fault
    // of theirs carries no keyword prefix.
    CheckReadOptions(read);
  } catch (const EReadOptionError& e) {
    const std::pair<TReadOption, std::pair<const char*, py::handle>> given[] = {
        {TReadOption::Separator, {"sep", Sep}},
        {TReadOption::Decimal, {"decimal", Decimal}},
        {TReadOption::Thousands, {"thousands", Thousands}},
        {TReadOption::Comment, {"comment", Comment}},
        {TReadOption::NaValues, {"na_values", NaValues}},
        {TReadOption::SkipRows, {"skiprows", SkipRows}}};
    std::string keyword;
    for (const auto& [option, argument] : given)
      if (option == e.Option)
        keyword = std::string(argument.first) + "=" +
                  py::repr(argument.second).cast<std::string>() + ": ";
    throw py::value_error(keyword + e.what());
  }
  std::vector<std::pair<std::string, TReadOptions>> files;
  for (std::string& path : PathsOf(Paths)) {
    // Each file gets its own copy of the options, with its own column numbers.
    TReadOptions options = read;
    // Each file's own: a column's position may differ from file to file.
    if (columns) options.Columns = ChooseColumns(path, read, *columns, py::repr(Columns));
    files.emplace_back(std::move(path), std::move(options));
  }
  std::vector<TDataFault> notes;
  py::object fit;
  try {
    // FitFiles collects notes as it reads; a fault of a file becomes a DataError through
    // RaiseFileFault.
    fit = FitFiles(files, terms, Threads, notes);
  } catch (const EDataError& e) {
    RaiseFileFault(e);
  }
  // Notes become DataWarnings only after the fit has succeeded. A warning that the filter turns
  // into an error raises here, and the fit is not returned.
  for (const TDataFault& note : notes) WarnData(MessageWithHints(note, KeywordHints));
  return fit;
}

constexpr const char* kPolyFitFilesDoc =
    R"(polyfit_files(paths, deg=None, *, terms=None, columns=None, drop_missing=False, threads=None, sep=None, decimal=None, thousands=None, comment=None, na_values=None, encoding=None, skiprows=0, header='infer')
--

The exact fit (method="exact") of the rows of the data files at paths, one path or a list of
them, in order: bit for bit polyfit(x, y, deg, method="exact") over their rows together.
Each file's decimals are taken exactly as written, summed and let go before the next file
is read, so memory holds one file and the sums. The result keeps no data (see
PowerSums.fit).

deg, terms: the degree, or the number of coefficients, as polyfit takes them.
columns: (x, y), each a header name or a position from 0 (pandas' usecols); needed where a
    file has more than two data columns. A row-name column is not one.
drop_missing: leave out rows with a missing value, as .dropna() does; without it such
    rows are refused.
threads: how many threads sum each file (None or 0: every core), as PowerSums.add.

The reader tells the separator, the decimal mark, the header and the encoding itself (the
data-file guide gives its rules). Each option below, named and spelled as pandas.read_csv
takes it, turns off the detection it replaces and nothing else:
sep: the field separator, one character; r'\s+' (or ' ') for runs of spaces and tabs.
decimal: the decimal mark, '.' or ','.
thousands: the digit-grouping mark, ',', '.', "'", ' ' or '_', in groups of three.
comment: the text from this prefix to the end of the line is ignored (outside quotes);
    '#' then no longer starts a comment.
na_values: a str or a list of str: more missing-value markers, besides NA, NaN, nan and
    an empty field.
encoding: the file's, by Python's codec name: 'utf-8', 'utf-8-sig', 'utf-16', 'utf-16-le',
    'utf-16-be', 'latin-1' or 'cp1252' ('windows-1252', 'iso-8859-1' and other spellings
    too); without it, a byte-order mark, else UTF-8.
skiprows: how many lines to leave out at the start, whatever they hold (an int; the line
    numbers of messages still count them).
header: 'infer' (a first line none of whose fields is a number is the header) or None
    (the first line is a row; columns by position).

A path that cannot be opened raises what open() raises (FileNotFoundError, PermissionError,
IsADirectoryError). A file that cannot be read as data raises quillon.DataError naming the
file, the line, the column and the field, and ending with the keywords that would read it
("...; use decimal=','"). A row-name column that holds numbers is left out with a
quillon.DataWarning. A bad option raises TypeError or ValueError naming its keyword.)";

}  // namespace

void InitFiles(py::module_& Module) {
  // paths and deg may be given by position; every other argument is keyword-only. The defaults
  // match the signature in the docstring.
  Module.def("polyfit_files", &PolyFitFilesPy, py::arg("paths"), py::arg("deg") = py::none(),
             py::kw_only(), py::arg("terms") = py::none(), py::arg("columns") = py::none(),
             py::arg("drop_missing") = false, py::arg("threads") = py::none(),
             py::arg("sep") = py::none(), py::arg("decimal") = py::none(),
             py::arg("thousands") = py::none(), py::arg("comment") = py::none(),
             py::arg("na_values") = py::none(), py::arg("encoding") = py::none(),
             py::arg("skiprows") = 0, py::arg("header") = "infer", kPolyFitFilesDoc);
}

}  // namespace quillon::python
