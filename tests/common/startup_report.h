// The report the window shows at start-up: data set 1, fit test 1, 3 terms. Every printed
// value lies well away from a rounding boundary of its field.
#pragma once

inline constexpr const char* kStartUpReportLines[] = {
    "Data Set: Morvel Data, Fit Test# 1",
    " I       X       Y   Ycalc  residual",
    " 0    1.00    2.07    1.68  -0.38958",
    " 1    2.00    8.60    9.02   0.42161",
    " 2    3.00   14.42   14.20  -0.22312",
    " 3    4.00   15.80   17.21   1.40624",
    " 4    5.00   18.92   18.05  -0.87030",
    " 5    6.00   17.96   16.73  -1.23276",
    " 6    7.00   12.98   13.24   0.25888",
    " 7    8.00    6.45    7.58   1.13461",
    " 8    9.00    0.27   -0.24  -0.50558",
    "",
    "Coefficients",
    "    -7.826667   X^0",
    "    10.590045   X^1",
    "    -1.082955   X^2",
    " 0.9915471648   correlation coefficient",
};
