# R's degree tables and intervals for every problem of problems.csv, unweighted and
# weighted, each figure with 17 significant digits; NA where R gives none (an aliased
# term, or a fit whose factor R cannot invert: predict stops with "singular matrix"). For each problem, the nested fits lm(y ~ poly(x, m - 1, raw = TRUE)) of 1 to
# max_terms terms (or as many as x has distinct values): deviance, df.residual, summary's
# R², adjusted R² and sigma, AIC, BIC, anova(fit_{m-1}, fit_m)'s F and p, and PRESS from
# the weighted residuals and the hat values; then for each fit of 2 terms or more,
# confint and predict with interval = "confidence" and "prediction" at the level 0.95, at
# the smallest x, the middle of the range and a tenth of the range beyond the largest.
# The weighted problems multiply each residual by w = 1 + (row - 1) %% 4 / 4 (numpy's w;
# R's weights are w²). Made once with Debian's r-base-core, committed, so that the study
# needs no R:
#   cd bench/statistics && Rscript degrees_r.R > r_degrees.csv
problems <- read.csv("problems.csv")
safe <- function(expr) tryCatch(suppressWarnings(expr), error = function(e) NULL)
cat("file,x,y,weighted,terms,figure,index,value\n")
for (i in seq_len(nrow(problems))) {
  p <- problems[i, ]
  d <- read.csv(file.path("../../tests/data/r", paste0(p$file, ".csv")))
  x <- d[[p$x]]; y <- d[[p$y]]
  top <- min(p$max_terms, length(unique(x)))
  at <- c(min(x), (min(x) + max(x)) / 2, max(x) + (max(x) - min(x)) / 10)
  for (weighted in c(FALSE, TRUE)) {
    w <- if (weighted) (1 + (seq_along(x) - 1) %% 4 / 4)^2 else rep(1, length(x))
    out <- function(terms, figure, index, value)
      cat(sprintf("%s,%s,%s,%d,%d,%s,%d,%.17g\n", p$file, p$x, p$y, as.integer(weighted),
                  terms, figure, index, value))
    fit <- function(terms)
      if (terms == 1) lm(y ~ 1, weights = w) else lm(y ~ poly(x, terms - 1, raw = TRUE), weights = w)
    previous <- NULL
    for (terms in 1:top) {
      f <- fit(terms); s <- summary(f)
      out(terms, "rss", 0, deviance(f)); out(terms, "df", 0, df.residual(f))
      out(terms, "r_squared", 0, s$r.squared); out(terms, "adj_r_squared", 0, s$adj.r.squared)
      out(terms, "sigma", 0, s$sigma); out(terms, "aic", 0, AIC(f)); out(terms, "bic", 0, BIC(f))
      out(terms, "press", 0, sum((weighted.residuals(f) / (1 - hatvalues(f)))^2))
      if (!is.null(previous)) {
        a <- anova(previous, f)
        out(terms, "f", 0, a$F[2]); out(terms, "f_p", 0, a$`Pr(>F)`[2])
      }
      previous <- f
      if (terms < 2) next
      ci <- safe(confint(f, level = 0.95))
      for (j in seq_len(terms)) {
        out(terms, "confint_lower", j - 1, if (is.null(ci)) NA else ci[j, 1])
        out(terms, "confint_upper", j - 1, if (is.null(ci)) NA else ci[j, 2])
      }
      new <- data.frame(x = at)
      conf <- safe(predict(f, newdata = new, interval = "confidence", level = 0.95, se.fit = TRUE))
      pred <- safe(predict(f, newdata = new, interval = "prediction", level = 0.95))
      if (is.null(conf) || is.null(pred)) {
        for (k in seq_along(at)) out(terms, "at", k - 1, at[k])
        next
      }
      for (k in seq_along(at)) {
        out(terms, "at", k - 1, at[k])
        out(terms, "fit", k - 1, conf$fit[k, 1]); out(terms, "se_fit", k - 1, conf$se.fit[k])
        out(terms, "conf_lower", k - 1, conf$fit[k, 2]); out(terms, "conf_upper", k - 1, conf$fit[k, 3])
        out(terms, "pred_lower", k - 1, pred[k, 2]); out(terms, "pred_upper", k - 1, pred[k, 3])
      }
    }
  }
}
