"""quillon.PowerSums: points added in parts, merged in any order, pickled, give the very fit
polyfit(..., method="exact") gives over all of them."""
import pickle

import numpy
import pytest

import quillon
from conftest import LONGDOUBLE, same_bits

RNG = numpy.random.default_rng(22)
N = 600
# Values of spread magnitudes, so that parts have different common scales.
X = (RNG.standard_normal(N) * 2.0 ** RNG.integers(-40, 8, N)).astype(LONGDOUBLE)
Y = (1 + X - 0.5 * X**2 + RNG.standard_normal(N)).astype(LONGDOUBLE)
W = RNG.integers(0, 4, N).astype(LONGDOUBLE)
TERMS = 4


def assert_same_fit(a, b):
    assert a.points == b.points and a.terms == b.terms and a.weighted == b.weighted
    assert all(same_bits(p, q) for p, q in zip(a.coef, b.coef, strict=True))
    assert same_bits(a.r_squared, b.r_squared) and same_bits(a.correlation, b.correlation)
    sa, sb = a.statistics, b.statistics
    assert sa.keys() == sb.keys()
    for key in sa:
        if isinstance(sa[key], list):
            assert all(same_bits(p, q) for p, q in zip(sa[key], sb[key], strict=True)), key
        elif isinstance(sa[key], int):
            assert sa[key] == sb[key], key
        else:
            assert same_bits(sa[key], sb[key]), key


def sums_of_parts(bounds, x, y, w=None, order=None):
    parts = []
    for lo, hi in zip(bounds[:-1], bounds[1:]):
        s = quillon.PowerSums(TERMS)
        s.add(x[lo:hi], y[lo:hi], None if w is None else w[lo:hi], threads=1)
        parts.append(s)
    total = quillon.PowerSums(TERMS)
    for k in order or range(len(parts)):
        total.merge(parts[k])
    return total


SPLITS = {
    "one part": [0, N],
    "uneven": [0, 1, 2, 250, 599, N],
    "an empty part": [0, 300, 300, N],
    "sixty parts": list(range(0, N + 1, 10)),
}


@pytest.mark.parametrize("name", SPLITS)
@pytest.mark.parametrize("weighted", [False, True])
def test_any_split_in_any_order_gives_polyfits_exact_fit(name, weighted):
    w = W if weighted else None
    expected = quillon.polyfit(X, Y, terms=TERMS, method="exact", w=w)
    bounds = SPLITS[name]
    forward = sums_of_parts(bounds, X, Y, w)
    backward = sums_of_parts(bounds, X, Y, w, order=range(len(bounds) - 2, -1, -1))
    assert forward.to_bytes() == backward.to_bytes()
    assert_same_fit(forward.fit(), expected)


def test_threads_pickling_and_a_tree_of_merges_change_no_bit():
    x = numpy.tile(X, 80)  # 48,000 points: enough for two threads' parts
    y = numpy.tile(Y, 80)
    one = quillon.PowerSums(TERMS).add(x, y, threads=1)
    every = quillon.PowerSums(TERMS).add(x, y)
    assert one.to_bytes() == every.to_bytes()
    halves = [pickle.loads(pickle.dumps(quillon.PowerSums(TERMS).add(x[k::2], y[k::2])))
              for k in (0, 1)]
    tree = halves[1].copy().merge(halves[0])
    assert tree.points == len(x)
    assert_same_fit(tree.fit(), quillon.polyfit(x, y, terms=TERMS, method="exact"))


def test_texts_are_taken_exactly_and_binary_parts_merge_with_them():
    texts_x, texts_y = ["0.1", "0.2", "0.3", "0.7"], ["1", "0.25", "2.5e-1", "-3"]
    expected = quillon.polyfit(texts_x + [0.5, 2.0], texts_y + [1.5, 8.0], terms=3, method="exact")
    sums = quillon.PowerSums(3).add(texts_x, texts_y)
    sums.merge(quillon.PowerSums(3).add([0.5, 2.0], [1.5, 8.0]))
    assert_same_fit(sums.fit(), expected)


def test_the_fit_keeps_no_data():
    fit = quillon.PowerSums(2).add([1, 2, 3], [2, 4, 7]).fit()
    assert fit.condition_number is None
    assert fit.to_dict()["points"] == 3
    with pytest.raises(ValueError, match="released"):
        fit.x  # noqa: B018


@pytest.mark.parametrize(
    "call, kind, message",
    [
        (lambda s: s.add([1, 2], [1]), TypeError, "same length"),
        (lambda s: s.add([1, numpy.nan], [1, 2]), ValueError, r"x\[1\] is NaN"),
        (lambda s: s.add(["1", "1.5."], ["1", "2"]), ValueError,
         r"x\[1\] is not a decimal number: '1.5.'"),
        (lambda s: s.add([1, 2], [1, 2], threads=-1), ValueError, "threads"),
        (lambda s: s.merge(quillon.PowerSums(3)), quillon.MathError,
         "sums of 2 terms cannot take sums of 3"),
        (lambda s: s.fit(), quillon.MathError, "fewer points than terms"),
    ],
)
def test_bad_calls_raise_and_add_nothing(call, kind, message):
    sums = quillon.PowerSums(2).add([5], [6])
    with pytest.raises(kind, match=message):
        call(sums)
    assert sums.points == 1


@pytest.mark.parametrize(
    "spoil, message",
    [
        (lambda b: b"not sums at all", "not serialised exact sums"),
        (lambda b: b[:-3], "truncated or padded"),
        (lambda b: b[:70] + bytes([b[70] ^ 1]) + b[71:], "checksum does not match"),
    ],
)
def test_a_foreign_or_corrupt_pickle_is_refused(spoil, message):
    sums = quillon.PowerSums(2).add([1, 2, 3], [2, 4, 7])
    blob = spoil(sums.to_bytes())
    rebuild, args, _ = sums.__reduce_ex__(2)[:3]

    class Forged:  # pickles as a PowerSums whose state is the spoilt blob
        def __reduce__(self):
            return rebuild, args, (blob,)

    state = pickle.dumps(Forged(), protocol=1)  # 2 and up check __newobj__'s class
    target = quillon.PowerSums(2).add([1], [1])
    with pytest.raises(quillon.MathError, match=message):
        target.merge(pickle.loads(state))
    with pytest.raises(quillon.MathError, match=message):
        quillon.PowerSums.from_bytes(blob)
    assert target.points == 1


@pytest.mark.parametrize("wrap", [bytes, bytearray, memoryview,
                                  lambda b: numpy.frombuffer(b, dtype=numpy.uint8)])
def test_from_bytes_takes_any_bytes_like_object(wrap):
    sums = quillon.PowerSums(3).add([1, 2, 3, 4], [2, 4, 7, 8])
    again = quillon.PowerSums.from_bytes(wrap(sums.to_bytes()))
    assert again.to_bytes() == sums.to_bytes()
    assert list(again.fit().coef) == list(sums.fit().coef)


def test_from_bytes_refuses_what_holds_no_bytes():
    with pytest.raises(TypeError, match="bytes-like object .* not str"):
        quillon.PowerSums.from_bytes("QUILSUMS")


def test_several_files_give_the_fit_of_their_rows_together(tmp_path):
    rows = [("0.1", "1.25"), ("1.5", "-2"), ("2", "2.5e-1"), ("3.75", "4"), ("5", "7.125"),
            ("6.5", "3")]
    texts = ["x,y\n" + "".join(f"{x},{y}\n" for x, y in part)
             for part in (rows[:1], rows[1:4], rows[4:])]
    paths = []
    for k, text in enumerate(texts):
        paths.append(tmp_path / f"part{k}.csv")
        paths[-1].write_text(text)
    whole = tmp_path / "whole.csv"
    whole.write_text("x,y\n" + "".join(f"{x},{y}\n" for x, y in rows))
    expected = quillon.polyfit([x for x, _ in rows], [y for _, y in rows], terms=3, method="exact")
    assert_same_fit(quillon.polyfit_files(paths, terms=3), expected)
    assert_same_fit(quillon.polyfit_files([str(whole)], terms=3, threads=1), expected)
    with pytest.raises(FileNotFoundError, match="no_such.csv"):
        quillon.polyfit_files([paths[0], tmp_path / "no_such.csv"], terms=3)
    with pytest.raises(ValueError, match="at least one file"):
        quillon.polyfit_files([], terms=3)


def forged(blob, **fields):
    """The blob with header fields changed ("terms", "count", "points", "x_exponent") or
    sums (("S", k): value), written back with its length and checksum right."""
    import struct
    import zlib
    terms = struct.unpack_from("<I", blob, 20)[0]
    head = bytearray(blob[:68])
    at, sums = 68, []
    for _ in range(3 * terms):
        sign, size = blob[at], struct.unpack_from("<I", blob, at + 1)[0]
        value = int.from_bytes(blob[at + 5:at + 5 + size], "little")
        sums.append(-value if sign else value)
        at += 5 + size
    names = {"terms": (20, "<I"), "points": (28, "<Q"), "count": (36, "<Q"),
             "x_exponent": (44, "<q")}
    for key, value in fields.items():
        if isinstance(key, str) and key in names:
            offset, form = names[key]
            struct.pack_into(form, head, offset, value)
    for key, value in fields.get("sums", {}).items():
        sums[key] = value
    body = bytes(head)
    for value in sums:
        magnitude = abs(value).to_bytes((abs(value).bit_length() + 7) // 8, "little")
        body += bytes([value < 0]) + struct.pack("<I", len(magnitude)) + magnitude
    body = body[:12] + struct.pack("<Q", len(body) + 4) + body[20:]
    return body + struct.pack("<I", zlib.crc32(body))


def weighted_five():
    return quillon.PowerSums(4).add(["1", "2", "3.5", "4", "5"], ["2", "-1", "0.25", "3", "4"],
                                    ["1", "1", "2", "1", "1"]).to_bytes()


FIFTY = [str(k / 10) for k in range(-30, 30)]


@pytest.mark.parametrize(
    "make, message",
    [
        # Real weighted sums, the count of points of non-zero weight set to 2 and S[3]
        # changed: fit() corrupted the heap (realloc(): invalid pointer) before.
        (lambda: forged(weighted_five(), count=2, sums={3: 4}),
         r"the sums are not those of 2 points of non-zero weight \(corrupt\)"),
        (lambda: forged(quillon.PowerSums(1).to_bytes(), terms=1000, sums={}),
         r"the number of terms, 1000, is not from 1 to 50"),
        (lambda: forged(quillon.PowerSums(50).add(FIFTY, FIFTY).to_bytes(),
                        x_exponent=-2**20),
         r"the scale of x, 10\^-1048576, is beyond any its values can have"),
        (lambda: forged(weighted_five(), sums={1: 10**9}),
         r"the sums of powers of x are not those of any points"),
    ],
)
def test_blobs_no_sums_could_be_are_refused_by_the_check_they_fail(make, message):
    blob = make()
    target = quillon.PowerSums(4).add([1, 2, 3, 4, 5], [1, 4, 9, 16, 25])
    before = target.to_bytes()
    with pytest.raises(quillon.MathError, match=message):
        quillon.PowerSums.from_bytes(blob)
    assert target.to_bytes() == before


def test_the_points_counter_never_wraps():
    most = 2**64 - 1  # as many points of (1, 1)
    blob = forged(quillon.PowerSums(2).add(["1"], ["1"]).to_bytes(), points=most, count=most,
                  sums={k: most for k in range(6)})
    full = quillon.PowerSums.from_bytes(blob)
    assert full.points == most
    with pytest.raises(quillon.MathError, match="would count more than 18446744073709551615"):
        full.merge(quillon.PowerSums(2).add(["1"] * 10, ["2"] * 10))
    assert full.points == most
