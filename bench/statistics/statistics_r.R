# R's summary(lm(y ~ poly(x, d, raw = TRUE))) for every problem of problems.csv, each
# figure with 17 significant digits; NA where R reports none (an aliased term). Made once
# with Debian's r-base-core, committed, so that the statistics study needs no R:
#   cd bench/statistics && Rscript statistics_r.R > r_summary.csv
problems <- read.csv("problems.csv")
cat("file,x,y,terms,figure,term,value\n")
out <- function(p, terms, figure, term, value)
  cat(sprintf("%s,%s,%s,%d,%s,%d,%.17g\n", p$file, p$x, p$y, terms, figure, term, value))
for (i in seq_len(nrow(problems))) {
  p <- problems[i, ]
  d <- read.csv(file.path("../../tests/data/r", paste0(p$file, ".csv")))
  x <- d[[p$x]]; y <- d[[p$y]]
  top <- min(p$max_terms, length(unique(x)))
  for (terms in p$min_terms:top) {
    s <- summary(lm(y ~ poly(x, terms - 1, raw = TRUE)))
    # Every term, NA where R dropped it as aliased.
    est <- rep(NA, terms); sd <- est; tv <- est; pv <- est
    k <- s$coefficients
    kept <- which(!s$aliased)
    est[kept] <- k[, 1]; sd[kept] <- k[, 2]; tv[kept] <- k[, 3]; pv[kept] <- k[, 4]
    for (j in seq_len(terms)) {
      out(p, terms, "coefficient", j - 1, est[j]); out(p, terms, "sd", j - 1, sd[j])
      out(p, terms, "t", j - 1, tv[j]); out(p, terms, "p", j - 1, pv[j])
    }
    out(p, terms, "sigma", 0, s$sigma)
    out(p, terms, "r_squared", 0, s$r.squared)
    out(p, terms, "adj_r_squared", 0, s$adj.r.squared)
    f <- s$fstatistic
    if (is.null(f)) { out(p, terms, "f", 0, NA); out(p, terms, "f_p", 0, NA) } else {
      out(p, terms, "f", 0, f[1])
      out(p, terms, "f_p", 0, pf(f[1], f[2], f[3], lower.tail = FALSE))
    }
  }
}
