"""quillon.dask: the exact fit of dask arrays, Series and dataframes, bit for bit
quillon.polyfit's on the gathered data for any chunking (sizes known or not), on the threaded
scheduler and on a local cluster; refused values named by their place in the whole input."""
import sys

import numpy
import pytest

import quillon
import quillon.dask as qdask
from conftest import LONGDOUBLE
from test_power_sums import assert_same_fit

RNG = numpy.random.default_rng(7)
N = 2000
X = RNG.standard_normal(N) * 2.0 ** RNG.integers(-30, 6, N)  # float64, spread scales
Y = 3 - X + 0.25 * X**3 + RNG.standard_normal(N)
W = RNG.integers(0, 3, N).astype(float)
TERMS = 4


def test_without_dask_the_module_imports_and_its_functions_say_what_is_missing(monkeypatch):
    for name in [m for m in sys.modules if m == "dask" or m.startswith("dask.")]:
        monkeypatch.delitem(sys.modules, name)
    monkeypatch.setitem(sys.modules, "dask", None)  # import dask now raises ImportError
    with pytest.raises(ImportError, match="quillon.dask needs dask"):
        qdask.polyfit(X, Y, terms=TERMS)


da = pytest.importorskip("dask.array")

# x's chunks; y's and w's (577 and 300 a chunk) are rechunked to them.
CHUNKINGS = {
    "one chunk": N,
    "uneven chunks": (1, 998, 3, 600, 398),
    "two thousand chunks": 1,
}


@pytest.mark.parametrize("name", CHUNKINGS)
@pytest.mark.parametrize("weighted", [False, True])
def test_any_chunking_on_the_threaded_scheduler_gives_polyfits_exact_fit(name, weighted):
    w = W if weighted else None
    expected = quillon.polyfit(X, Y, terms=TERMS, method="exact", w=w)
    x = da.from_array(X, chunks=CHUNKINGS[name])
    y = da.from_array(Y, chunks=577)
    dw = None if w is None else da.from_array(w, chunks=300)
    fit = qdask.polyfit(x, y, terms=TERMS, w=dw, scheduler="threads", split_every=3)
    assert_same_fit(fit, expected)


def test_a_dataframe_partitioned_any_way_gives_the_same_fit():
    pd = pytest.importorskip("pandas")
    dd = pytest.importorskip("dask.dataframe")
    frame = pd.DataFrame({"x": X, "y": Y, "w": W})
    expected = quillon.polyfit(X, Y, terms=TERMS, method="exact", w=W)
    for partitions in (1, 7):
        df = dd.from_pandas(frame, npartitions=partitions)
        fit = qdask.polyfit_dataframe(df, "x", "y", terms=TERMS, wcol="w", scheduler="threads")
        assert_same_fit(fit, expected)


def test_the_third_positional_argument_is_the_degree_as_in_quillon_polyfit():
    x, y = da.from_array(X, chunks=700), da.from_array(Y, chunks=700)
    expected = quillon.polyfit(X, Y, 3, method="exact")
    for fit in (qdask.polyfit(x, y, 3), qdask.polyfit(x, y, deg=3), qdask.polyfit(x, y, terms=4),
                qdask.power_sums(x, y, 3).fit()):
        assert_same_fit(fit, expected)


def test_unknown_chunk_sizes_and_dask_series_give_the_same_fit():
    pd = pytest.importorskip("pandas")
    dd = pytest.importorskip("dask.dataframe")
    df = dd.from_pandas(pd.DataFrame({"x": X, "y": Y, "w": W}), npartitions=5)
    expected = quillon.polyfit(X, Y, 3, method="exact", w=W)
    # A dask Series, and its .to_dask_array(): partitions of lengths not known up front.
    assert numpy.isnan(df.x.to_dask_array().chunks[0][0])
    assert_same_fit(qdask.polyfit(df.x, df.y, 3, w=df.w), expected)
    assert_same_fit(qdask.polyfit(df.x.to_dask_array(), df.y.to_dask_array(), 3,
                                  w=df.w.to_dask_array()), expected)
    # A selection: unknown sizes, paired chunk by chunk; and against known chunks of
    # another chunking, whose sizes are then computed.
    keep = W > 0
    selected = quillon.polyfit(X[keep], Y[keep], 3, method="exact")
    x, y = da.from_array(X, chunks=300), da.from_array(Y, chunks=300)
    mask = da.from_array(keep, chunks=300)
    assert_same_fit(qdask.polyfit(x[mask], y[mask], 3), selected)
    assert_same_fit(qdask.polyfit(x[mask], da.from_array(Y[keep], chunks=77), 3), selected)
    # As many chunks of unknown size that do not pair: their sizes computed, then fitted.
    kept = int(keep.sum())
    even = (kept // 7,) * 6 + (kept - 6 * (kept // 7),)
    other = da.from_array(Y[keep], chunks=(even,))[da.from_array(numpy.ones(kept, bool),
                                                                 chunks=(even,))]
    assert other.numblocks == x[mask].numblocks
    assert_same_fit(qdask.polyfit(x[mask], other, 3), selected)


BAD = numpy.array(Y)
BAD[1654] = numpy.nan


@pytest.mark.parametrize("chunks", [N, 300, (1, 998, 3, 600, 398)])
def test_a_refused_value_is_named_by_its_place_in_the_whole_array(chunks):
    with pytest.raises(ValueError) as raised:
        quillon.polyfit(X, BAD, 3, method="exact")
    assert str(raised.value) == "y[1654] is NaN"
    for y in (da.from_array(BAD, chunks=chunks),
              da.from_array(BAD, chunks=chunks)[da.from_array(numpy.ones(N, bool), chunks=chunks)]):
        with pytest.raises(ValueError) as raised:
            qdask.polyfit(da.from_array(X, chunks=chunks), y, 3, scheduler="threads")
        assert type(raised.value) is ValueError and str(raised.value) == "y[1654] is NaN"
    texts = numpy.array([str(v) for v in X], dtype=object)
    texts[1999] = "1.5."
    with pytest.raises(ValueError) as raised:
        qdask.polyfit(da.from_array(texts, chunks=chunks), da.from_array(Y, chunks=chunks), 3)
    assert str(raised.value) == "x[1999] is not a decimal number: '1.5.'"


def test_a_dataframes_refused_value_is_named_by_its_column_and_row():
    pd = pytest.importorskip("pandas")
    dd = pytest.importorskip("dask.dataframe")
    frame = pd.DataFrame({"time": X, "temp": BAD})
    for partitions in (1, 7):
        df = dd.from_pandas(frame, npartitions=partitions)
        with pytest.raises(ValueError) as raised:
            qdask.polyfit_dataframe(df, "time", "temp", 3, scheduler="threads")
        assert str(raised.value) == "temp[1654] is NaN"


# The same call in quillon.polyfit and here raises the same type with the same words.
MISFITS = [
    (lambda p, a: p(a(numpy.zeros(5)), a(numpy.zeros(4)), 1), TypeError,
     "x and y must have the same length, not 5 and 4"),
    (lambda p, a: p(a(numpy.zeros(5)), a(numpy.zeros(5)), 1, w=a(numpy.ones(3))), TypeError,
     "x and w must have the same length, not 5 and 3"),
    (lambda p, a: p(a(numpy.zeros((2, 2))), a(numpy.zeros(4)), 1), TypeError,
     "x must be one-dimensional, not 2-dimensional"),
    (lambda p, a: p(a(numpy.zeros(5)), a(numpy.zeros(5)), 1, terms=2), TypeError,
     "{name}() takes deg or terms, not both"),
    (lambda p, a: p(a(numpy.zeros(5)), a(numpy.zeros(5))), TypeError,
     "{name}() missing required argument 'deg' (or terms=)"),
    (lambda p, a: p(a(numpy.zeros(5)), a(numpy.zeros(5)), -1), ValueError,
     "deg must be non-negative, not -1"),
    (lambda p, a: p(a(numpy.zeros(5)), a(numpy.zeros(5)), 1.0), TypeError,
     "deg must be an integer, not float"),
]


@pytest.mark.parametrize("call, kind, message", MISFITS, ids=[m[2] for m in MISFITS])
def test_inputs_that_do_not_fit_raise_what_quillon_polyfit_raises(call, kind, message):
    def exact(x, y, *args, **kwargs):
        return quillon.polyfit(x, y, *args, method="exact", **kwargs)

    for name, function, convert in [("polyfit", exact, numpy.asarray),
                                    ("polyfit", qdask.polyfit, da.asarray),
                                    ("power_sums", qdask.power_sums, da.asarray)]:
        with pytest.raises(kind) as raised:
            call(function, convert)
        assert type(raised.value) is kind and str(raised.value) == message.format(name=name)


def test_a_local_cluster_of_two_worker_processes_gives_the_same_fit():
    distributed = pytest.importorskip("distributed")
    x = da.from_array(X.astype(LONGDOUBLE), chunks=(700, 5, 1295))
    y = da.from_array(Y.astype(LONGDOUBLE), chunks=700)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        sums = qdask.power_sums(x, y, terms=TERMS, split_every=2)
        assert len(client.scheduler_info()["workers"]) == 2
    assert sums.points == N
    assert_same_fit(sums.fit(), quillon.polyfit(X, Y, terms=TERMS, method="exact"))
