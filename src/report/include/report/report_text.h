// Text blocks that follow the report's lines on request (quillon-report --stats): the
// statistics of the fit in fixed columns. Reals are written with 15 significant digits in
// scientific form ("%22.14Le"), with the decimal mark of the numeric locale like the
// report; an undefined figure is "n/a".
#pragma once

#include "engine/fit_report.h"

#include <string>
#include <vector>

namespace quillon {

// An empty line, then either
//   Statistics
//    Term           Coefficient        Std. deviation               t value               p value
//     X^0  -7.82666666666667e+00  1.29802192721114e+00 -6.02966637476364e+00  9.39770000000000e-04
//   ...
//   Residual standard deviation     1.00563003216906e+00
//   R-squared                       ...
//   Adjusted R-squared              ...
//
//   Analysis of variance
//   Source        DF        Sum of squares           Mean square           F statistic  p value
//   Regression     2  ...  (the F statistic's p-value last)
//   Residual       6  ...
// or, where no fit ran, "Statistics: none without a fit".
std::vector<std::string> StatisticsLines(const TFitReport& Report);

// An empty line, then the exact least-squares solution beside the fit and the correct
// digits of the fit's values:
//   Exact least squares (rational arithmetic, from the decimals as written)
//    Term       Exact coefficient        Fitted coefficient  Correct digits
//     X^0  -7.82666666666667e+00  -7.82666666666667e+00            18.3
//   ...
//   Correlation coefficient  ...
//   R-squared                ...
// or the reason there is none; nothing where the comparison was not made.
std::vector<std::string> ExactLines(const TFitReport& Report);

// An empty line, then every method on the data side by side (quillon-report --compare):
//   Methods compared (correct digits against the exact least-squares solution)
//    Method            Worst coef.          R²    Expected      Time per fit
//    normal-equations          4.9        15.2         3.1       1.20e-06 s
//    power-sums                 ...
//    orthogonal                 ...
//    exact                     19.0        19.0        19.0      2.31e-04 s
// A method that fails shows its message in place of its figures; "n/a" where a figure is
// undefined (no exact solution, say). Nothing where the comparison was not made.
std::vector<std::string> ComparisonLines(const TFitReport& Report);

// An empty line, then the degree table (quillon-report --degrees), a row per number of
// terms, each real with 7 significant digits, the chosen row marked:
//   Degrees: least-squares fits of 1 to 6 terms (* the smallest BIC)
//    Terms    DF           RSS            R²   Adjusted R²         Sigma  ...
//        1    14  3.362933e+03  0.000000e+00  0.000000e+00  1.549869e+01  ...
//        3    12  1.770071e+00  9.994737e-01  9.993859e-01  3.840650e-01  ... *
// with "weighted" after "Degrees" for weighted data, a line saying why the rows stop short
// of the terms asked for (x has fewer distinct values), and "n/a" for an undefined figure;
// or "Degrees: none (reason)". Nothing where the table was not asked for.
std::vector<std::string> DegreeLines(const TFitReport& Report);

// An empty line, then the intervals at the level asked for (quillon-report --level,
// --predict): the coefficients' (as R's confint gives them), then, where x values were
// given, the fitted value at each with its standard error and both bands:
//   Confidence intervals at 95 % (the least-squares fit of 3 terms; t = 2.17881282966723
//   on 12 degrees of freedom)
//    Term                 Lower                 Upper
//     X^0  ...
//
//   Predictions at 95 %
//                       x                   Fit        Standard error      Confidence lower ...
// "n/a" where a figure is undefined; or "Intervals: none (reason)". Nothing where they were
// not asked for.
std::vector<std::string> IntervalLines(const TFitReport& Report);

// A real as the blocks write it, right-aligned in Width characters; "n/a" when empty.
std::string StatisticText(const std::optional<Extended>& Value, int Width = 22);

}  // namespace quillon
