#!/usr/bin/python3
"""Checks the documentation against the program it describes.

  scripts/check_docs.py --report build/release/src/tools/quillon-report \
      [--python-path build/release/python]

(a) Every relative link in README.md, CONTRIBUTING.md, CHANGELOG.md and docs/**/*.md leads
    to a file that exists, and a link's #anchor to a heading of the page it names.
(b) Every fenced block whose first line is "$ quillon-report ..." is run: each "$ " line
    is a shell command (run by bash in a scratch folder holding copies of tests/data and
    docs/examples, with the given quillon-report first in PATH and LANG=C.UTF-8), and
    what it prints, standard output and standard error together, must be the lines that
    follow it. A line "..." stands for any number of lines; "..." inside a line for any
    text (a time, say). Trailing blanks do not count.
(c) The standard output of every such command with --json, and of a list of runs below
    that covers the document's every shape, validates against
    docs/reference/report.schema.json (Debian: python3-jsonschema).
(d) With --python-path, every ```pycon block runs as a doctest, the blocks of one page in
    order and in one namespace, in the same scratch folder.

Exit status 0 when everything holds, 1 otherwise, with one line per fault naming the page
and the line.
"""
import argparse
import decimal
import doctest
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SCHEMA = ROOT / "docs" / "reference" / "report.schema.json"
# Copied into the scratch folder, so that the examples read them by the paths they show
# and nothing an example writes lands in the source tree.
DATA_FOLDERS = ["tests/data", "docs/examples"]

# Runs whose JSON must validate besides the documents' own examples: every shape of the
# document (arguments, and the exit status each must end with).
SCHEMA_RUNS = [
    (["--data-set", "1", "--json"], 0),
    (["--data-set", "9", "--test", "2", "--terms", "2", "--json"], 0),
    (["--data-set", "1", "--test", "3", "--json"], 0),  # no fit: statistics null
    (["--data-set", "1", "--stats", "--json"], 0),
    (["--data-set", "10", "--terms", "11", "--exact", "--json", "--no-warn"], 0),
    (["--data-set", "8", "--test", "2", "--exact", "--json", "--no-warn"], 0),  # no exact solution
    (["--data-set", "12", "--json"], 0),  # too few points: (0)
    (["--data-set", "1", "--terms", "10", "--json"], 0),  # too few points: 9 for 10 terms
    (["--input", "tests/data/nist_pontius.csv", "--json"], 0),
    (["--input", "tests/data/nist_pontius.csv", "--stats", "--exact", "--json"], 0),
    (["--input", "tests/data/r/women.csv", "--terms", "6", "--compare", "--json", "--no-warn"], 0),
    (["--input", "docs/examples/weighted.csv", "--columns", "x,y,w", "--compare", "--json"], 0),
    (["--input", "docs/examples/gaps.csv", "--drop-missing", "--json"], 0),
    (["--input", "docs/examples/jan.csv", "--input", "docs/examples/feb.csv",
      "--input", "docs/examples/mar.csv", "--compare", "--json"], 0),
    (["--input", "docs/examples/jan.csv", "--input", "docs/examples/feb.csv", "--points",
      "--json"], 0),
    (["--input", "tests/data/r/women.csv", "--degrees", "--json"], 0),  # a row without df
    (["--input", "tests/data/r/LakeHuron.csv", "--terms", "5", "--predict",
      "docs/examples/years.csv", "--json"], 0),
    (["--input", "docs/examples/weighted.csv", "--columns", "x,y,w", "--degrees", "3",
      "--level", "0.9", "--json"], 0),
    (["--data-set", "8", "--test", "3", "--degrees", "--level", "0.5", "--json"], 0),  # one x
    (["--data-set", "8", "--terms", "2", "--json"], 1),  # a fit that fails: no document
]

FENCE = re.compile(r"^(\s*)(```+|~~~+)(.*)$")


def fenced_blocks(text):
    """(first line number, info string, lines) of every fenced block of a Markdown text."""
    blocks, lines = [], text.split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, fence, info = m.group(1), m.group(2), m.group(3).strip()
        body, j = [], i + 1
        while j < len(lines) and not lines[j].strip().startswith(fence):
            line = lines[j]
            body.append(line[len(indent):] if line.startswith(indent) else line.lstrip())
            j += 1
        blocks.append((i + 2, info, body))
        i = j + 1
    return blocks


def prose(text):
    """The text without its fenced blocks and inline code, line numbers kept."""
    return [re.sub(r"`[^`]*`", "", line) for line in outside_blocks(text)]


def slug(heading):
    """The anchor GitHub gives a heading: its text, lower case, without punctuation."""
    text = re.sub(r"[`*]|\[([^\]]*)\]\([^)]*\)", lambda m: m.group(1) or "", heading)
    text = re.sub(r"[^\w\- ]", "", text.strip().lower())
    return text.replace(" ", "-")


def outside_blocks(text):
    """The lines of a Markdown text, those of fenced blocks blanked, line numbers kept."""
    blocked = set()
    for first, _, body in fenced_blocks(text):
        blocked.update(range(first - 2, first + len(body)))
    return ["" if n in blocked else line for n, line in enumerate(text.split("\n"))]


def anchors(path, cache={}):
    if path not in cache:
        found, seen = set(), {}
        for line in outside_blocks(path.read_text(encoding="utf-8")):
            m = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
            if m:
                base = slug(m.group(1))
                n = seen.get(base, 0)
                seen[base] = n + 1
                found.add(base if n == 0 else f"{base}-{n}")
        cache[path] = found
    return cache[path]


LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^\s*\[[^\]]+\]:\s*(\S+)")


def check_links(pages, faults):
    for page in pages:
        for number, line in enumerate(prose(page.read_text(encoding="utf-8")), 1):
            targets = [m.group(1) for m in LINK.finditer(line)]
            targets += [m.group(1) for m in [REFERENCE.match(line)] if m]
            for target in targets:
                if re.match(r"^[a-z][a-z0-9+.-]*:", target):  # https:, mailto:
                    continue
                name, _, anchor = target.partition("#")
                where = (page.parent / name).resolve() if name else page
                place = f"{page.relative_to(ROOT)}:{number}"
                if not where.exists():
                    faults.append(f"{place}: link to {target}: no such file")
                elif anchor and where.suffix == ".md" and anchor not in anchors(where):
                    faults.append(f"{place}: link to {target}: no such heading")


def matches(expected, actual):
    """Whether the printed lines fit the block's lines ("..." elisions allowed)."""
    expected = [e.rstrip() for e in expected]
    actual = [a.rstrip() for a in actual]

    def line_fits(e, a):
        if "..." not in e:
            return e == a
        return re.fullmatch(".*?".join(re.escape(part) for part in e.split("...")), a) is not None

    memo = {}

    def fit(i, j):
        if (i, j) not in memo:
            if i == len(expected):
                memo[i, j] = j == len(actual)
            elif expected[i].strip() == "...":
                memo[i, j] = any(fit(i + 1, k) for k in range(j, len(actual) + 1))
            else:
                memo[i, j] = j < len(actual) and line_fits(expected[i], actual[j]) and fit(i + 1, j + 1)
        return memo[i, j]

    sys.setrecursionlimit(max(10000, 4 * (len(expected) + len(actual))))
    return fit(0, 0)


def first_difference(expected, actual):
    """The first line of the block not printed where it should be, for the message."""
    j = 0
    for n, e in enumerate(expected):
        if e.strip() == "...":
            continue
        found = next((k for k in range(j, len(actual)) if matches([e], [actual[k]])), None)
        if found is None or (found != j and (n == 0 or expected[n - 1].strip() != "...")):
            printed = actual[j].rstrip() if j < len(actual) else "nothing more"
            return f"block line {n + 1}: expected {e.rstrip()!r}, printed {printed!r}"
        j = found + 1
    return f"printed {len(actual) - j} lines more than the block shows"


def shell_env(report):
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
    env.update(LANG="C.UTF-8", PATH=f"{Path(report).resolve().parent}:{env.get('PATH', '')}")
    return env


def run_shell(command, scratch, env, merge=True):
    return subprocess.run(["bash", "-c", command], cwd=scratch, env=env, text=True, timeout=60,
                          stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT if merge else subprocess.DEVNULL)


def validate(text, what, validator, faults):
    try:
        document = json.loads(text, parse_float=decimal.Decimal)
    except ValueError as e:
        faults.append(f"{what}: not one JSON document ({e})")
        return
    for error in validator.iter_errors(document):
        path = "/".join(str(p) for p in error.absolute_path)
        faults.append(f"{what}: /{path}: {error.message}")


def check_examples(pages, scratch, env, validator, faults):
    count = 0
    for page in pages:
        for first, _, body in fenced_blocks(page.read_text(encoding="utf-8")):
            if not body or not body[0].startswith("$ quillon-report"):
                continue
            starts = [n for n, line in enumerate(body) if line.startswith("$ ")]
            for k, start in enumerate(starts):
                end = starts[k + 1] if k + 1 < len(starts) else len(body)
                command, expected = body[start][2:], body[start + 1:end]
                place = f"{page.relative_to(ROOT)}:{first + start}"
                run = run_shell(command, scratch, env)
                printed = run.stdout.split("\n")
                if printed and printed[-1] == "":
                    printed.pop()
                if not matches(expected, printed):
                    faults.append(f"{place}: $ {command}: {first_difference(expected, printed)}")
                if "--json" in command.split():
                    validate(run_shell(command, scratch, env, merge=False).stdout,
                             f"{place}: $ {command}", validator, faults)
                count += 1
    return count


def check_schema_runs(report, scratch, env, validator, faults):
    for arguments, status in SCHEMA_RUNS:
        run = subprocess.run([str(Path(report).resolve())] + arguments, cwd=scratch, env=env,
                             text=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=60)
        what = "quillon-report " + " ".join(arguments)
        if run.returncode != status:
            faults.append(f"{what}: exit status {run.returncode}, not {status}: {run.stderr.strip()}")
        elif status != 0:
            if run.stdout:
                faults.append(f"{what}: a failing run wrote a document")
        else:
            validate(run.stdout, what, validator, faults)


def check_python(pages, python_path, scratch, faults):
    sys.path.insert(0, str(Path(python_path).resolve()))
    parser = doctest.DocTestParser()
    flags = doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE
    count, here = 0, os.getcwd()
    os.chdir(scratch)
    try:
        for page in pages:
            namespace = {}
            for first, info, body in fenced_blocks(page.read_text(encoding="utf-8")):
                if info != "pycon":
                    continue
                name = f"{page.relative_to(ROOT)}:{first}"
                test = parser.get_doctest("\n".join(body) + "\n", namespace, name, str(page),
                                          first - 1)
                runner = doctest.DocTestRunner(optionflags=flags)
                report = []
                runner.run(test, out=report.append, clear_globs=False)
                namespace.update(test.globs)
                if runner.failures:
                    faults.append(f"{name}: doctest failed\n" + "".join(report))
                count += len(test.examples)
    finally:
        os.chdir(here)
    return count


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--report", required=True, help="the quillon-report to run")
    parser.add_argument("--python-path", help="the folder holding the package quillon")
    args = parser.parse_args()
    try:
        import jsonschema
    except ImportError:
        print("check_docs.py: jsonschema is missing (Debian: python3-jsonschema)", file=sys.stderr)
        return 1

    pages = [ROOT / name for name in ("README.md", "CONTRIBUTING.md", "CHANGELOG.md")]
    pages = [p for p in pages if p.exists()] + sorted((ROOT / "docs").rglob("*.md"))
    faults = []
    check_links(pages, faults)

    schema = json.loads(SCHEMA.read_text(encoding="utf-8"))
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    with tempfile.TemporaryDirectory(prefix="quillon-docs-") as scratch:
        for folder in DATA_FOLDERS:
            shutil.copytree(ROOT / folder, Path(scratch) / folder)
        env = shell_env(args.report)
        examples = check_examples(pages, scratch, env, validator, faults)
        check_schema_runs(args.report, scratch, env, validator, faults)
        doctests = check_python(pages, args.python_path, scratch, faults) if args.python_path else 0

    for fault in faults:
        print(fault)
    python = f", {doctests} Python examples" if args.python_path else ", Python examples not run"
    print(f"check_docs.py: {len(pages)} pages, {examples} console examples, "
          f"{len(SCHEMA_RUNS)} schema runs{python}: "
          + (f"{len(faults)} faults" if faults else "all hold"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
