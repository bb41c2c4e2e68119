#!/usr/bin/env bash
# Writes the fixture files of tests/engine/data_file_writers_test.cpp with the real tools,
# each from plain.csv's points (or the few points a case needs), as people's defaults and
# their one obvious option write them. CI never runs this: it reads the committed files.
#   cd tests/data/writers && ./make_fixtures.sh
# Made with: R 4.2.2, Python 3.11.2 with pandas 1.5.3 and numpy 1.24.2, sqlite3 3.40.1,
# jq 1.6, GNU Octave 7.3.0, Gnumeric's ssconvert 1.12.55 (Debian 12).
set -euo pipefail
cd "$(dirname "$0")"
export LC_ALL=C.UTF-8

Rscript make.R
/usr/bin/python3 make.py

# R: the options people add, and the encodings its fileEncoding writes.
Rscript - <<'R'
d <- read.csv("plain.csv")
write.table(d, "r_write_table_tab_na.txt", sep = "\t", quote = FALSE, row.names = FALSE,
            na = "", col.names = TRUE)
m <- d; m$Girth[2] <- NA
write.table(m, "r_write_table_tab_na.txt", sep = "\t", quote = FALSE, row.names = FALSE, na = "")
g <- data.frame(Girth = d$Girth, Volume = d$Volume)
names(g) <- c("Umfang", "Temperatur °C")
write.csv2(g, "r_write_csv2_latin1.csv", row.names = FALSE, fileEncoding = "latin1")
write.csv(d, "r_write_csv_utf16le.csv", row.names = FALSE, fileEncoding = "UTF-16LE")
l <- data.frame(Girth = d$Girth, Volume = d$Volume, label = "tree a")
write.table(l, "r_write_table_label_unquoted.txt", quote = FALSE, row.names = FALSE)
R

/usr/bin/python3 - <<'PY'
import csv, json, numpy, pandas
d = pandas.read_csv("plain.csv")
m = d.copy()
m.loc[0, "Girth"] = numpy.nan
m.loc[3, "Volume"] = numpy.nan
m.to_csv("pandas_to_csv_tab_nan.tsv", sep="\t", index=False)
d.to_csv("pandas_to_csv_utf16.csv", encoding="utf-16", index=False)
d.to_csv("pandas_to_csv_tab_decimal_comma.tsv", sep="\t", decimal=",", index=False)
d.to_csv("pandas_to_csv_pipe.csv", sep="|", index=False)
m.to_csv("pandas_to_csv_na_rep_null.csv", na_rep="NULL", index=False)
d.to_csv("pandas_to_csv_quote_all.csv", quoting=csv.QUOTE_ALL, index=False)
b = d.rename(columns={"Girth": "Girth\n(in)", "Volume": "Volume\n(cu ft)"})
b.to_csv("pandas_to_csv_header_line_break.csv", index=False)
numpy.savetxt("numpy_savetxt_header.txt", d.values, fmt="%.15g", header="Girth Volume")
numpy.savetxt("numpy_savetxt_csv.csv", d.values, fmt="%.15g", delimiter=",",
              header="Girth,Volume", comments="")
numpy.savetxt("numpy_savetxt_plain.txt", d.values, fmt="%.15g")
with open("csv_excel_tab.tsv", "w", newline="") as f:
    w = csv.writer(f, dialect="excel-tab")
    w.writerow(d.columns)
    w.writerows(d.values.tolist())
with open("csv_unix_dialect.csv", "w", newline="") as f:
    w = csv.writer(f, dialect="unix")
    w.writerow(d.columns)
    w.writerows([[repr(x), repr(y)] for x, y in d.values.tolist()])
with open("csv_padded_quoted.csv", "w", newline="") as f:
    w = csv.writer(f, quoting=csv.QUOTE_ALL)
    w.writerow(d.columns)
    w.writerows([["%22s" % repr(x), "%22s" % repr(y)] for x, y in d.values.tolist()])
with open("csv_percent_comments.csv", "w", newline="") as f:
    f.write("% exported by a matrix language\n% Girth, Volume\n")
    w = csv.writer(f, lineterminator="\n")
    w.writerow(d.columns)
    w.writerows([[repr(x), repr(y) + "  % cm"] for x, y in d.values.tolist()])
# German spreadsheets: decimal commas with "." digit grouping, a title line and a units row,
# and a row whose empty last cell lost its separator.
with open("csv_german_grouping.csv", "w", newline="") as f:
    w = csv.writer(f, delimiter=";", lineterminator="\r\n")
    w.writerow(["Zeit", "Zaehler"])
    w.writerows([["10,125", "1.234"], ["12,500", "250.000"], ["13,75", "1.000.000"]])
with open("csv_german_title_units.csv", "w", newline="", encoding="cp1252") as f:
    w = csv.writer(f, delimiter=";", lineterminator="\r\n")
    w.writerow(["Messung vom 3. März"])
    w.writerow(["Umfang", "Temperatur"])
    w.writerow(["cm", "°C"])
    w.writerows([[repr(x).replace(".", ","), repr(y).replace(".", ",")]
                 for x, y in d.values.tolist()[:4]])
with open("csv_german_trailing_blank.csv", "w", newline="") as f:
    f.write("x;y\r\n1,5;2,5\r\n3,75\r\n4,25;5\r\n")
with open("csv_thousands.tsv", "w", newline="") as f:
    w = csv.writer(f, dialect="excel-tab")
    w.writerow(["count", "total"])
    w.writerows([["{:,}".format(a), "{:,.2f}".format(b)]
                 for a, b in [(1234, 1234567.5), (5, 0.25), (1000000, 98765.43)]])
with open("points.json", "w") as f:
    rows = [{"Girth": x, "Volume": y} for x, y in d.values.tolist()]
    rows[2]["Volume"] = None
    json.dump(rows, f)
PY

# sqlite3's shell: csv with headers, tabs, its list mode (|), and NULL as an empty field.
rm -f /tmp/quillon_fixtures.db
sqlite3 /tmp/quillon_fixtures.db <<'SQL'
.mode csv
.import plain.csv t
SQL
sqlite3 -header -csv /tmp/quillon_fixtures.db \
  "select cast(Girth as real) as Girth, cast(Volume as real) as Volume from t" > sqlite_csv.csv
sqlite3 -header -tabs /tmp/quillon_fixtures.db \
  "select cast(Girth as real) as Girth, case when rowid = 2 then null else cast(Volume as real) end as Volume from t" > sqlite_tabs_null.tsv
sqlite3 -header -list /tmp/quillon_fixtures.db \
  "select cast(Girth as real) as Girth, cast(Volume as real) as Volume from t" > sqlite_list.txt
sqlite3 -header -column /tmp/quillon_fixtures.db \
  "select cast(Girth as real) as Girth, cast(Volume as real) as Volume from t" > sqlite_column.txt
rm -f /tmp/quillon_fixtures.db

# jq: @csv and @tsv of JSON records, null as an empty field.
jq -r '["Girth","Volume"], (.[] | [.Girth, .Volume]) | @csv' points.json > jq_csv.csv
jq -r '["Girth","Volume"], (.[] | [.Girth, .Volume]) | @tsv' points.json > jq_tsv.tsv
rm -f points.json

# GNU Octave: csvwrite and dlmwrite (no header), save -text with its comment header.
octave --no-gui --quiet --eval '
  m = csvread("plain.csv", 1, 0);
  csvwrite("octave_csvwrite.csv", m);
  dlmwrite("octave_dlmwrite_tab.txt", m, "delimiter", "\t", "precision", "%.15g");
  save_precision(15); save("-text", "octave_save_text.txt", "m");'

# Gnumeric: a spreadsheet's CSV "as shown" and a text export with semicolons.
ssconvert --export-type=Gnumeric_stf:stf_csv plain.csv gnumeric_csv.csv 2>/dev/null
ssconvert --export-type=Gnumeric_stf:stf_assistant \
  -O 'separator=; quote=always eol=windows' plain.csv gnumeric_semicolon_quoted.txt 2>/dev/null
