// PowerSums: the exact fit's power sums (TExactSums) in Python, for data that come in parts:
// chunks of a file, partitions on other processes or machines. add() sums a part with the
// GIL released (on a worker thread when long, so that Ctrl+C reaches Python), merge()
// takes another object's points, pickling carries the sums' checked bytes, and fit() gives
// the exact fit of every point added, bit for bit polyfit(..., method="exact") over them.
#include "convert.h"
#include "errors.h"
#include "results.h"
#include "run.h"

#include "engine/data_file.h"

#include <quillon/ExactSums.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quillon::python {
namespace {

using TSumsPtr = std::shared_ptr<TExactSums>;

// The Python object: the sums behind a shared pointer to sums that are never changed once
// made. add() and merge() make new sums on their worker and put them in place with the GIL
// held, so that a worker abandoned by Ctrl+C writes to sums nobody sees, and one still
// reading the sums (a merge of another object running on its thread) reads them whole.
struct TPowerSums {
  TSumsPtr Sums;
};

static_assert(kExactMaxTerms == kMaxExactSumsTerms, "PowerSums takes the terms TExactSums does");

std::int32_t TermsArgument(py::handle Terms) {
  const std::int32_t terms = CountOf(Terms, "terms");
  if (terms > kExactMaxTerms)
    throw py::value_error("terms must be at most " + std::to_string(kExactMaxTerms) +
                          " for PowerSums, not " + std::to_string(terms) +
                          " (the solve's time grows as terms**5)");
  return terms;
}

std::int32_t ThreadsArgument(py::handle Threads) {
  if (Threads.is_none()) return 0;
  const auto threads = Threads.cast<std::int64_t>();
  if (threads < 0 || threads > 4096)
    throw py::value_error("threads must be None or from 0 (every core) to 4096, not " +
                          std::to_string(threads));
  return static_cast<std::int32_t>(threads);
}

// The part of decimal texts, summed on its own.
TExactSums AddTexts(TPowerSums& Self, py::handle X, py::handle Y, py::handle W,
                    std::int32_t Threads) {
  struct TTexts {
    std::vector<std::string> X, Y, W;
  };
  auto texts = std::make_shared<TTexts>();
  texts->X = TextsOf(X, TName{"x"});
  texts->Y = TextsOf(Y, TName{"y"});
  CheckSameLength(texts->X.size(), texts->Y.size());
  if (W) {
    texts->W = TextsOf(W, TName{"w"});
    CheckSameLength(texts->X.size(), texts->W.size(), "w");
  }
  const std::int32_t terms = Self.Sums->NumTerms();
  const bool weighted = static_cast<bool>(W);
  try {
    return RunInterruptible<TExactSums>(ExactFitCost(texts->X, texts->Y, texts->W, terms), {},
                                        [texts, terms, weighted, Threads](const TCancel& Cancel) {
                                          TExactSums part(terms);
                                          const TExactPass pass{Threads, &Cancel};
                                          const std::span<const std::string> x(texts->X),
                                              y(texts->Y), w(texts->W);
                                          if (weighted)
                                            part.Add(x, y, w, pass);
                                          else
                                            part.Add(x, y, pass);
                                          return part;
                                        });
  } catch (const EMathError&) {
    if (const auto bad = FindBadText(texts->X, texts->Y, texts->W)) {
      const TName names[] = {TName{"x"}, TName{"y"}, TName{"w"}};
      const std::vector<std::string>* all[] = {&texts->X, &texts->Y, &texts->W};
      throw py::value_error(names[bad->Vector].At(bad->Index) +
                            (bad->ExponentOutOfRange ? " has an exponent out of range: "
                                                     : " is not a decimal number: ") +
                            py::repr(py::str((*all[bad->Vector])[bad->Index])).cast<std::string>());
    }
    throw;
  }
}

// The part of numbers, each at the exact value of its numpy.longdouble.
TExactSums AddReals(TPowerSums& Self, py::handle X, py::handle Y, py::handle W,
                    std::int32_t Threads) {
  const py::object x = ExtendedVector(X, TName{"x"}), y = ExtendedVector(Y, TName{"y"});
  const py::object w = W ? ExtendedVector(W, TName{"w"}) : py::object();
  const auto xs = ValuesOf(x), ys = ValuesOf(y);
  const std::span<const Extended> ws = W ? ValuesOf(w) : std::span<const Extended>();
  CheckSameLength(xs.size(), ys.size());
  if (W) CheckSameLength(xs.size(), ws.size(), "w");
  const std::int32_t terms = Self.Sums->NumTerms();
  try {
    return RunInterruptible<TExactSums>(ExactFitCost(xs, ys, ws, terms), {x, y, w},
                                        [=](const TCancel& Cancel) {
                                          TExactSums part(terms);
                                          const TExactPass pass{Threads, &Cancel};
                                          if (W)
                                            part.Add(xs, ys, ws, pass);
                                          else
                                            part.Add(xs, ys, pass);
                                          return part;
                                        });
  } catch (const EQuillonError&) {
    NameNonFinite(X, xs, TName{"x"});
    NameNonFinite(Y, ys, TName{"y"});
    if (W) NameNonFinite(W, ws, TName{"w"});
    throw;
  }
}

// Self's sums with Other's points: new sums, made where the merge's size says (on a worker
// that reads the cancel flag when large). Self is left as it was until the caller puts them
// in place.
TSumsPtr Merged(const TPowerSums& Self, TSumsPtr Other) {
  const TSumsPtr mine = Self.Sums;
  return RunInterruptible<TSumsPtr>(ExactSumsMergeCost(mine->MergedSizeBits(*Other)), {},
                                    [mine, Other](const TCancel& Cancel) {
                                      auto merged = std::make_shared<TExactSums>(*mine);
                                      merged->Merge(*Other, &Cancel);
                                      return TSumsPtr(std::move(merged));
                                    });
}

void Add(TPowerSums& Self, py::handle X, py::handle Y, py::handle W, py::handle Threads) {
  if (W && W.is_none()) W = py::handle();
  const std::int32_t threads = ThreadsArgument(Threads);
  auto part = std::make_shared<TExactSums>(HoldsText(X) || HoldsText(Y) || (W && HoldsText(W))
                                               ? AddTexts(Self, X, Y, W, threads)
                                               : AddReals(Self, X, Y, W, threads));
  Self.Sums = Merged(Self, std::move(part));
}

py::bytes ToBytes(const TPowerSums& Self) {
  const TSumsPtr sums = Self.Sums;
  const std::vector<std::uint8_t> bytes = RunInterruptible<std::vector<std::uint8_t>>(
      ExactSumsMergeCost(sums->SizeBits()), {},
      [sums](const TCancel& Cancel) { return sums->ToBytes(&Cancel); });
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Any bytes-like object: bytes, bytearray, a contiguous memoryview, a numpy array of bytes.
TPowerSums FromBytes(const py::object& Data) {
  Py_buffer view;
  if (PyObject_GetBuffer(Data.ptr(), &view, PyBUF_SIMPLE) != 0) {
    PyErr_Clear();
    throw py::type_error(
        "from_bytes() takes a bytes-like object (bytes, bytearray, memoryview), not " +
        py::str(py::type::handle_of(Data).attr("__name__")).cast<std::string>());
  }
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  {
    // Copied under the buffer, released however the copy ends.
    const std::unique_ptr<Py_buffer, void (*)(Py_buffer*)> release(&view, PyBuffer_Release);
    const auto* begin = static_cast<const std::uint8_t*>(view.buf);
    bytes = std::make_shared<const std::vector<std::uint8_t>>(begin, begin + view.len);
  }
  // Read on a worker when large: its checks cost up to a solve of the sums' order.
  return TPowerSums{RunInterruptible<TSumsPtr>(
      ExactSumsMergeCost(8 * static_cast<std::uint64_t>(bytes->size())), {},
      [bytes](const TCancel& Cancel) {
        return std::make_shared<TExactSums>(TExactSums::FromBytes(*bytes, &Cancel));
      })};
}

py::object Fit(const TPowerSums& Self) {
  const TSumsPtr sums = Self.Sums;
  const TExactFit fit =
      RunInterruptible<TExactFit>(ExactSumsFitCost(sums->NumTerms(), sums->SizeBits()), {},
                                  [sums](const TCancel& Cancel) { return sums->Fit(&Cancel); });
  TPythonFit result = FromExact(fit, static_cast<std::int64_t>(sums->NumPoints()), sums->NumTerms(),
                                sums->Weighted());
  // The points are not kept: no arrays, and no condition number of their normal equations.
  result.Released = true;
  result.Analysis.emplace();
  return py::cast(std::move(result));
}

}  // namespace

// The exact fit of the rows of data files in order, each file read, summed and let go
// before the next: memory holds one file at a time and the sums. Its arguments are
// polyfit_files' (files.cpp).
py::object FitFiles(const std::vector<std::pair<std::string, TReadOptions>>& Files,
                    std::int32_t Terms, py::handle Threads, std::vector<TDataFault>& Notes) {
  const std::int32_t terms = TermsArgument(py::int_(Terms));
  const std::int32_t threads = ThreadsArgument(Threads);
  auto notes = std::make_shared<std::vector<TDataFault>>();
  TSumsPtr total = std::make_shared<TExactSums>(terms);
  for (const auto& [path, read] : Files) {
    total = RunInterruptible<TSumsPtr>(
        // Reading and summing a file of unknown size: always worth a worker.
        2 * kInlineCost, {}, [path, read, threads, total, notes](const TCancel& Cancel) {
          const TUserData data = ReadDataFile(path, read);
          notes->insert(notes->end(), data.Notes.begin(), data.Notes.end());
          const std::vector<std::string_view> x = data.XText.Views(), y = data.YText.Views();
          auto sums = std::make_shared<TExactSums>(*total);
          sums->Add(x, y, TExactPass{threads, &Cancel});
          return TSumsPtr(std::move(sums));
        });
  }
  Notes = std::move(*notes);
  return Fit(TPowerSums{total});
}

namespace {

constexpr const char* kPowerSumsDoc = R"(PowerSums(terms)

The exact fit's power sums, for data that come in parts. Each add() sums its points exactly
(integers at a common scale: no rounding), merge() adds another PowerSums' points, and fit()
gives the exact least-squares fit of every point added, its coefficients and statistics bit
for bit those of quillon.polyfit(x, y, terms, method="exact") over all the points together,
whatever the order of the parts, however they were split, in whatever tree they were merged.

Memory does not grow with the points: about 3*terms big integers, each growing with the
data's bits and log2 of the count. A pickle (or to_bytes()) holds those sums, a few hundred
bytes to a few kilobytes, with a version tag and a checksum: sums that are corrupt or not
sums at all raise quillon.MathError when read, and nothing is merged.

Decimal texts are summed at a power of 10, numbers at a power of 2; a part of one kind
merged with a part of the other makes the sums decimal, exactly (a binary value is a finite
decimal), so the fit is the same rational solution. A part with weights merged with one
without counts each of the latter's points with weight 1.)";

}  // namespace

void InitPowerSums(py::module_& Module) {
  py::class_<TPowerSums>(Module, "PowerSums", kPowerSumsDoc)
      .def(py::init([](py::handle Terms) {
             return TPowerSums{std::make_shared<TExactSums>(TermsArgument(Terms))};
           }),
           py::arg("terms"))
      .def(
          "add",
          [](TPowerSums& self, py::handle x, py::handle y, py::handle w,
             py::handle threads) -> TPowerSums& {
            Add(self, x, y, w, threads);
            return self;
          },
          py::arg("x"), py::arg("y"), py::arg("w") = py::none(), py::kw_only(),
          py::arg("threads") = py::none(),
          R"(add(x, y, w=None, *, threads=None) -> PowerSums

Adds the points (x[i], y[i]), each taken exactly as polyfit(..., method="exact") takes it:
an array-like holding a str reads every value as a decimal text ("0.1" is one tenth), any
other at the exact value of its numpy.longdouble. w, the weights, multiply each point's
residual as in polyfit. threads: how many threads share the points (None or 0: every core
this process may use); the sums do not depend on it. Returns self. A bad value raises as
polyfit does (ValueError "x[3] is NaN", "y[2] is not a decimal number: '1.5.'") and adds
nothing.)",
          py::return_value_policy::reference_internal)
      .def(
          "merge",
          [](TPowerSums& self, const TPowerSums& other) -> TPowerSums& {
            self.Sums = Merged(self, other.Sums);
            return self;
          },
          py::arg("other"),
          R"(merge(other) -> PowerSums

Adds other's points to these (other is left as it was); returns self. Sums of another
number of terms raise quillon.MathError.)",
          py::return_value_policy::reference_internal)
      .def("fit", &Fit,
           R"(fit() -> FitResult

The exact fit of every point added, as polyfit(..., method="exact") gives it over them: the
same coefficients and statistics to the last bit. The result keeps no data: x, y and w raise
ValueError as after release_data(), and condition_number is None. Fewer points than terms
raise quillon.MathError.)")
      .def("to_bytes", &ToBytes, "to_bytes() -> bytes\n\nThe sums as bytes, as pickled.")
      .def_static(
          "from_bytes", &FromBytes, py::arg("data"),
          "from_bytes(data) -> PowerSums\n\nSums from to_bytes(), given as any bytes-like object "
          "(bytes, bytearray, memoryview); "
          "quillon.MathError for bytes that are not such sums.")
      .def(
          "copy",
          [](const TPowerSums& self) {
            return TPowerSums{std::make_shared<TExactSums>(*self.Sums)};
          },
          "copy() -> PowerSums\n\nAn independent copy.")
      .def_property_readonly(
          "terms", [](const TPowerSums& self) { return self.Sums->NumTerms(); },
          "The number of terms.")
      .def_property_readonly(
          "points", [](const TPowerSums& self) { return self.Sums->NumPoints(); },
          "The number of points added, those of weight 0 included.")
      .def_property_readonly(
          "weighted", [](const TPowerSums& self) { return self.Sums->Weighted(); },
          "Whether any part came with weights.")
      .def("__repr__",
           [](const TPowerSums& self) {
             return "PowerSums(terms=" + std::to_string(self.Sums->NumTerms()) +
                    ", points=" + std::to_string(self.Sums->NumPoints()) +
                    (self.Sums->Weighted() ? ", weighted" : "") + ")";
           })
      .def(py::pickle([](const TPowerSums& self) { return py::make_tuple(ToBytes(self)); },
                      [](const py::tuple& state) {
                        if (state.size() != 1 || !py::isinstance<py::bytes>(state[0]))
                          throw py::value_error("not the state of a PowerSums");
                        return FromBytes(state[0]);
                      }));
}

}  // namespace quillon::python
