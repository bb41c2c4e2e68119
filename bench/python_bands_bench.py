"""The bands of quillon.FitResult.predict at 10^4 x of a fit of 15 terms on 10^6 points,
against numpy.polyval of the same x in numpy.longdouble and in float64 (the goal:
at most 1.5 times the former). Prints each time and its ratios, best of 7 runs of 20.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bands_bench.py
"""
import timeit, numpy, quillon
n, m = 10**6, 15
x = numpy.linspace(-1, 1, n).astype(numpy.longdouble)
y = 1 + 2*x - 3*x**2 + 0.5*x**3 + numpy.sin(37*x.astype(float))*1e-3
fit = quillon.polyfit(x, y, terms=m, method="orthogonal")
fit.predict([0.0], "confidence")  # the fit's basis, made once
at = numpy.linspace(-1, 1, 10**4).astype(numpy.longdouble)
at64 = at.astype(float)
c = fit.coef[::-1]
def best(f): return min(timeit.repeat(f, number=20, repeat=7)) / 20
t_ld = best(lambda: numpy.polyval(c, at))
t_d = best(lambda: numpy.polyval(c.astype(float), at64))
for name, f in [("curve", lambda: fit.predict(at)), ("confidence", lambda: fit.predict(at, "confidence")), ("prediction", lambda: fit.predict(at, "prediction"))]:
    t = best(f)
    print(f"{name:11s} {t*1e6:8.0f} us  {t/t_ld:5.2f}x polyval(longdouble) {t_ld*1e6:.0f} us  {t/t_d:5.2f}x polyval(float64) {t_d*1e6:.0f} us")
