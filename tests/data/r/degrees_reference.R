# R's figures for the degree table and the intervals of a fit, the fixture of
# tests/engine/degrees_intervals_test.cpp: for each case the nested fits of 1 to `top`
# terms (deviance, df.residual, summary's R², adjusted R² and sigma, AIC, BIC, the F and p
# of anova(fit_{m-1}, fit_m), and PRESS from the weighted residuals and the hat values),
# then confint and predict with interval = "confidence" and "prediction" at a level, each
# figure with 17 significant digits. The weighted case multiplies each residual by
# w = 1 + (row - 1) %% 4 / 4, as numpy's w does: R's lm weights are w². Regenerate
# (Debian's r-base-core) with
#   cd tests/data/r && Rscript degrees_reference.R > degrees_reference.csv
cases <- list(
  list(name = "women", file = "women.csv", x = "height", y = "weight", weighted = FALSE,
       top = 6, terms = 3, level = 0.95, at = c(58, 64.5, 72, 75)),
  list(name = "cars", file = "cars.csv", x = "speed", y = "dist", weighted = FALSE,
       top = 6, terms = 3, level = 0.9, at = c(4, 12.5, 25, 30)),
  list(name = "cars-weighted", file = "cars.csv", x = "speed", y = "dist", weighted = TRUE,
       top = 6, terms = 3, level = 0.99, at = c(4, 12.5, 25, 30)))
cat("case,terms,figure,index,value\n")
out <- function(c, terms, figure, index, value)
  cat(sprintf("%s,%d,%s,%d,%.17g\n", c$name, terms, figure, index, value))
for (c in cases) {
  d <- read.csv(c$file)
  x <- d[[c$x]]; y <- d[[c$y]]
  w <- if (c$weighted) (1 + (seq_along(x) - 1) %% 4 / 4)^2 else rep(1, length(x))
  fit <- function(terms)
    if (terms == 1) lm(y ~ 1, weights = w) else lm(y ~ poly(x, terms - 1, raw = TRUE), weights = w)
  previous <- NULL
  for (terms in 1:c$top) {
    f <- fit(terms); s <- summary(f)
    out(c, terms, "rss", 0, deviance(f)); out(c, terms, "df", 0, df.residual(f))
    out(c, terms, "r_squared", 0, s$r.squared); out(c, terms, "adj_r_squared", 0, s$adj.r.squared)
    out(c, terms, "sigma", 0, s$sigma); out(c, terms, "aic", 0, AIC(f)); out(c, terms, "bic", 0, BIC(f))
    out(c, terms, "press", 0, sum((weighted.residuals(f) / (1 - hatvalues(f)))^2))
    if (!is.null(previous)) {
      a <- anova(previous, f)
      out(c, terms, "f", 0, a$F[2]); out(c, terms, "f_p", 0, a$`Pr(>F)`[2])
    }
    previous <- f
  }
  f <- fit(c$terms)
  ci <- confint(f, level = c$level)
  for (j in seq_len(nrow(ci))) {
    out(c, c$terms, "confint_lower", j - 1, ci[j, 1]); out(c, c$terms, "confint_upper", j - 1, ci[j, 2])
  }
  new <- data.frame(x = c$at)
  conf <- predict(f, newdata = new, interval = "confidence", level = c$level, se.fit = TRUE)
  pred <- suppressWarnings(predict(f, newdata = new, interval = "prediction", level = c$level))
  for (i in seq_along(c$at)) {
    out(c, c$terms, "x", i - 1, c$at[i]); out(c, c$terms, "level", i - 1, c$level)
    out(c, c$terms, "fit", i - 1, conf$fit[i, 1]); out(c, c$terms, "se_fit", i - 1, conf$se.fit[i])
    out(c, c$terms, "conf_lower", i - 1, conf$fit[i, 2]); out(c, c$terms, "conf_upper", i - 1, conf$fit[i, 3])
    out(c, c$terms, "pred_lower", i - 1, pred[i, 2]); out(c, c$terms, "pred_upper", i - 1, pred[i, 3])
  }
}
