"""quillon.polyfit_files: one path or several, columns by name or by position from 0, the
reader's options as pandas.read_csv names them, and every fault of a file worded in Python's
terms (the keyword that reads it, never a command-line flag)."""
import pathlib
import warnings

import numpy
import pytest

import quillon
from test_power_sums import assert_same_fit



@pytest.fixture(scope="module")
def writers(data_dir):
    return data_dir / "writers"


def plain_rows(writers, dropped=()):
    rows = [line.split(",") for line in (writers / "plain.csv").read_text().split()[1:]]
    kept = [r for i, r in enumerate(rows) if i not in dropped]
    return [r[0] for r in kept], [r[1] for r in kept]


def expected_fit(writers, dropped=()):
    x, y = plain_rows(writers, dropped)
    return quillon.polyfit(x, y, 1, method="exact")


# Files other programs wrote from plain.csv that the reader refuses without an option: the
# keyword its message ends with, and what the file gives with it (the rows of plain.csv
# their missing values drop).
REFUSED = [
    ("pandas_to_csv_tab_decimal_comma.tsv", "use decimal=','", dict(decimal=","), ()),
    ("pandas_to_csv_pipe.csv", "use sep='|'", dict(sep="|"), ()),
    ("pandas_to_csv_na_rep_null.csv", "use na_values=['NULL'] (as missing values)",
     dict(na_values="NULL", drop_missing=True), (0, 3)),
    ("pandas_to_csv_tab_nan.tsv", "to leave such rows out, use drop_missing=True",
     dict(drop_missing=True), (0, 3)),
    ("r_write_csv_utf16le.csv", "use encoding='utf-16-le'", dict(encoding="utf-16-le"), ()),
    ("r_write_csv2_latin1.csv", "use encoding='cp1252' (as Windows-1252 or Latin-1 text)",
     dict(encoding="latin-1"), ()),
    ("csv_percent_comments.csv", "use comment='%' (the header line as a comment)",
     dict(comment="%"), ()),
    ("sqlite_list.txt", "use sep='|'", dict(sep="|"), ()),
]


@pytest.mark.parametrize("name, hint, options, dropped", REFUSED, ids=[r[0] for r in REFUSED])
def test_a_refused_file_names_the_keyword_that_reads_it(writers, name, hint, options, dropped):
    with pytest.raises(quillon.DataError) as raised:
        quillon.polyfit_files(writers / name, 1)
    message = str(raised.value)
    assert message.startswith(name) and message.endswith(hint), message
    assert "--" not in message
    assert isinstance(raised.value, ValueError) and raised.value.file == name
    assert_same_fit(quillon.polyfit_files(writers / name, 1, **options),
                    expected_fit(writers, dropped))


def test_options_read_what_detection_cannot(writers):
    # A German spreadsheet's classic CSV: Windows-1252, a title line, a units row.
    fit = quillon.polyfit_files(writers / "csv_german_title_units.csv", 1, encoding="cp1252",
                                skiprows=1)
    assert fit.points == 4
    # Digit grouping read only when given, and a file read two ways refused with both.
    with pytest.raises(quillon.DataError) as raised:
        quillon.polyfit_files(writers / "csv_german_grouping.csv", 1)
    assert "use decimal=',', thousands='.' (" in str(raised.value)
    grouped = quillon.polyfit_files(writers / "csv_german_grouping.csv", 1, decimal=",",
                                    thousands=".")
    assert_same_fit(grouped, quillon.polyfit(["10.125", "12.500", "13.75"],
                                             ["1234", "250000", "1000000"], 1, method="exact"))
    # No header: the first line is a row, the columns by position.
    fit = quillon.polyfit_files(writers / "numpy_savetxt_plain.txt", 1, header=None)
    assert_same_fit(fit, expected_fit(writers))


def test_one_path_or_several_as_str_path_or_list(writers, tmp_path):
    plain = writers / "plain.csv"
    expected = expected_fit(writers)
    for paths in (str(plain), plain, [plain], (str(plain),), iter([plain])):
        assert_same_fit(quillon.polyfit_files(paths, 1), expected)
    # Several files are one fit over their rows in order.
    x, y = plain_rows(writers)
    first, second = tmp_path / "first.csv", tmp_path / "second.csv"
    first.write_text("x,y\n" + "".join(f"{a},{b}\n" for a, b in zip(x[:2], y[:2])))
    second.write_text("".join(f"{a};{b}\n" for a, b in zip(x[2:], y[2:])))
    assert_same_fit(quillon.polyfit_files([first, second], 1), expected)
    assert_same_fit(quillon.polyfit_files([first, second], terms=2), expected)


THREE = "time,x,y\n1,0,1\n2,1,3\n3,2,5.5\n4,3,7\n"


@pytest.mark.parametrize("columns", [("x", "y"), (1, 2), ("x", 2), (numpy.int64(1), "y")])
def test_columns_by_name_or_by_position_from_0(tmp_path, columns):
    path = tmp_path / "three.csv"
    path.write_text(THREE)
    expected = quillon.polyfit(["0", "1", "2", "3"], ["1", "3", "5.5", "7"], 1, method="exact")
    assert_same_fit(quillon.polyfit_files(path, 1, columns=columns), expected)


def test_columns_are_chosen_in_each_file_by_name(tmp_path):
    # The same names in another order in the second file.
    first, second = tmp_path / "a.csv", tmp_path / "b.csv"
    first.write_text("time,x,y\n1,0,1\n2,1,3\n")
    second.write_text("y,time,x\n5.5,3,2\n7,4,3\n")
    expected = quillon.polyfit(["0", "1", "2", "3"], ["1", "3", "5.5", "7"], 1, method="exact")
    assert_same_fit(quillon.polyfit_files([first, second], 1, columns=("x", "y")), expected)


# Calls that do not fit, each refused before any file is read, naming the keyword.
MISFITS = [
    (dict(columns=("x", "temp")), ValueError,
     "columns=('x', 'temp'): three.csv has no column 'temp'; its columns are 0 'time', 1 'x', "
     "2 'y'"),
    (dict(columns=(1, 3)), ValueError,
     "columns=(1, 3): three.csv has 3 data columns (0 'time', 1 'x', 2 'y'), no position 3"),
    (dict(columns=(-1, 2)), ValueError, "columns=(-1, 2): a position counts from 0, not -1"),
    (dict(columns="xy"), TypeError, "columns must be (x, y): two column names or positions "
     "from 0, not 'xy'"),
    (dict(columns=(1.0, 2)), TypeError, "columns must be (x, y): two column names or positions "
     "from 0, not (1.0, 2)"),
    (dict(sep=";;"), ValueError,
     "sep=';;': a separator is one character, or r'\\s+' for runs of spaces and tabs"),
    (dict(sep="x"), ValueError,
     "sep='x': a separator is one character: not a quote, a digit, a letter, '.', '+' or '-'"),
    (dict(sep=",", decimal=","), ValueError,
     "decimal=',': the decimal mark and the separator must differ"),
    (dict(decimal=";"), ValueError, "decimal=';': the decimal mark is '.' or ','"),
    (dict(thousands=1), TypeError, "thousands must be a str, not int"),
    (dict(encoding="koi8-r"), ValueError,
     "encoding='koi8-r' is not one the reader reads: 'utf-8', 'utf-8-sig', 'utf-16', "
     "'utf-16-le', 'utf-16-be', 'latin-1' or 'cp1252'"),
    (dict(skiprows=[1, 2]), TypeError,
     "skiprows must be an integer, the lines left out at the start, not list"),
    (dict(skiprows=-1), ValueError, "skiprows must be 0 or more, not -1"),
    (dict(header=0), ValueError,
     "header must be 'infer' (a first line of names is the header) or None (the first line is "
     "a row), not 0"),
    (dict(na_values={"y": "-"}), TypeError, "na_values must be a str or a list of str, not dict"),
    (dict(comment=""), ValueError, "comment='': a comment prefix is 1 to 16 characters, without "
     "a quote, a line end or the separator"),
    (dict(terms=2, deg=1), TypeError, "polyfit_files() takes deg or terms, not both"),
]


@pytest.mark.parametrize("options, kind, message", MISFITS, ids=[m[2][:40] for m in MISFITS])
def test_a_call_that_does_not_fit_names_its_keyword(tmp_path, options, kind, message):
    path = tmp_path / "three.csv"
    path.write_text(THREE)
    options = dict(options)
    deg = options.pop("deg", None if "terms" in options else 1)
    with pytest.raises(kind) as raised:
        quillon.polyfit_files(path, deg, **options)
    assert type(raised.value) is kind and str(raised.value) == message


def test_faults_of_a_file_say_where_in_pythons_terms(tmp_path):
    path = tmp_path / "three.csv"
    path.write_text(THREE)
    with pytest.raises(quillon.DataError) as raised:
        quillon.polyfit_files(path, 1)
    error = raised.value
    assert str(error) == ("three.csv: 3 data columns (0 'time', 1 'x', 2 'y'); choose x and y "
                          "with columns=(x, y), each a name or a position from 0")
    assert (error.file, error.line, error.column, error.field) == ("three.csv", None, None, None)
    bad = tmp_path / "bad.csv"
    bad.write_text("x,y\n1,2\n2,3..5\n")
    with pytest.raises(quillon.DataError) as raised:
        quillon.polyfit_files([path, bad], 1, columns=("x", "y"))
    error = raised.value
    assert (error.file, error.line, error.column, error.field) == ("bad.csv", 3, 2, "3..5")
    assert str(error).startswith("bad.csv, line 3, column 2: ")
    for missing, kind in [(tmp_path / "none.csv", FileNotFoundError),
                          (tmp_path, IsADirectoryError)]:
        with pytest.raises(kind):
            quillon.polyfit_files([bad, missing], 1)
    with pytest.raises(ValueError, match="needs at least one file"):
        quillon.polyfit_files([], 1)


def test_a_row_name_column_of_numbers_is_left_out_with_a_warning(tmp_path):
    path = tmp_path / "named.csv"
    path.write_text(",x,y\n1.5,0,1\n0.5,1,3\n2.5,2,5\n")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        fit = quillon.polyfit_files(path, 1)
    assert fit.points == 3 and list(fit.coef) == [1, 2]
    assert [w.category for w in caught] == [quillon.DataWarning]
    assert str(caught[0].message) == (
        'named.csv, line 2, column 1: column 1 is skipped as row names (the header leaves it '
        'unnamed), but it holds numbers that do not count rows: "1.5"; if the header is one name '
        'short, the columns are shifted; use skiprows=1, header=None (every column as data, '
        'chosen by number)')
