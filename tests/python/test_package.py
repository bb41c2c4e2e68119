"""quillon as an installed package: its metadata, its type stubs under mypy --strict."""
import importlib.metadata
import os
import pathlib
import subprocess
import sys
import textwrap

import pytest

import quillon
from conftest import environment

HERE = pathlib.Path(__file__).resolve().parent
PACKAGE = pathlib.Path(quillon.__file__).resolve().parent


def test_the_package_is_the_installed_one_with_its_metadata():
    # test.sh runs the suite against a pip install into a virtual environment and names
    # its prefix; the build tree's copy has no metadata.
    prefix = pathlib.Path(environment("QUILLON_INSTALLED_PREFIX")).resolve()
    assert PACKAGE.is_relative_to(prefix) and "site-packages" in PACKAGE.parts
    assert importlib.metadata.version("quillon") == quillon.__version__
    files = {str(f) for f in importlib.metadata.files("quillon")}
    assert {"quillon/__init__.py", "quillon/_quillon.pyi", "quillon/py.typed"} <= files
    requirements = [r.replace(" ", "").replace("(", "").replace(")", "")
                    for r in importlib.metadata.requires("quillon")]
    # numpy alone; matplotlib (FitResult.plot) and dask (quillon.dask) are extras.
    assert [r for r in requirements if ";" not in r] == ["numpy>=1.21"]
    assert sorted(r.split(";")[1] for r in requirements if ";" in r) == [
        "extra=='dask'", "extra=='plot'"]


def test_the_stubs_and_the_marker_lie_beside_the_module():
    assert (PACKAGE / "py.typed").is_file() and (PACKAGE / "_quillon.pyi").is_file()
    assert quillon._quillon.__file__.startswith(str(PACKAGE))


def mypy(tmp_path, *files):
    """mypy --strict on files, finding quillon where it is imported from: an installed
    package through its py.typed, a build tree's through MYPYPATH."""
    pytest.importorskip("mypy", reason="mypy is not installed (Debian: mypy)")
    env = dict(os.environ)
    if "site-packages" not in PACKAGE.parts and "dist-packages" not in PACKAGE.parts:
        env["MYPYPATH"] = str(PACKAGE.parent)
    env.pop("PYTHONPATH", None)
    return subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir",
         str(tmp_path / "cache"), *map(str, files)],
        capture_output=True, text=True, check=False, env=env, cwd=tmp_path)


def test_typed_use_passes_mypy_strict(tmp_path):
    run = mypy(tmp_path, HERE / "typing_usage.py")
    assert run.returncode == 0, run.stdout + run.stderr


def test_mypy_catches_what_the_stubs_rule_out(tmp_path):
    misuse = tmp_path / "misuse.py"
    misuse.write_text(textwrap.dedent("""\
        import quillon
        quillon.polyfit([1.0, 2.0], [1.0, 2.0], 2, method="gauss")
        quillon.polyfit([1.0, 2.0], [1.0, 2.0], deg="2")
        text: str = quillon.polyfit([1.0, 2.0], [1.0, 2.0], 2).terms
        quillon.polyfit([1.0, 2.0], [1.0, 2.0], 2).statistics["r2"]
        quillon.polyfit([1.0, 2.0], [1.0, 2.0], 2).predict([1.0], "band")
        quillon.degree_table([1.0, 2.0], [1.0, 2.0], max_deg="2")
        """))
    run = mypy(tmp_path, misuse)
    assert run.returncode == 1
    lines = sorted({int(line.split(":")[1]) for line in run.stdout.splitlines()
                    if ": error:" in line})
    assert lines == [2, 3, 4, 5, 6, 7], run.stdout


def test_the_hooks_of_the_tests_are_in_quillon_testing_alone():
    from quillon import _quillon, _testing
    hooks = {"_abandoned_workers", "_cpp_seconds", "_raise_error"}
    assert hooks <= set(dir(_testing))
    assert not hooks & (set(dir(_quillon)) | set(dir(quillon)))
    assert "_testing" not in quillon.__all__
