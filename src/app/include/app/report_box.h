// What the report box holds of a run's report. A report of up to kWholePoints points goes
// in whole: every built-in set's, as the box has always shown them, and any data file's of
// that size. A longer one goes in as its head and its tail: the header and the first
// kShownPoints points, a line that says how many points are left out, the last
// kShownPoints points and the lines after them (the coefficients and the statistics), so
// that a step of the terms on big data costs the window about what the report costs
// quillon-report. The whole report goes in on request (ShowAll), made a slice at a time as
// it goes in. The box never holds a report's lines as one list: they are made from the
// report where they are shown.
#pragma once

#include "engine/fit_report.h"
#include "widgets/controls.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace quillon {

inline constexpr std::size_t kWholePoints = 10'000;
inline constexpr std::size_t kShownPoints = 1'000;

class TReportBox {
 public:
  explicit TReportBox(widgets::TMemo& Memo) : memo_(Memo) {}

  // The lines the box shows of Report, in chunks for the box; made where the report was
  // (on a worker for big data). LeftOut counts the points left out.
  struct TText {
    QStringList Chunks;
    std::int64_t LeftOut = 0;
  };
  static TText TextOf(const TFitReport& Report);

  // Writes a run made within the event into the box at once, and raises its error, if any:
  // a failed fit leaves the box empty.
  void Write(const std::shared_ptr<const TFitReport>& Report);
  // Loads Text of Report into the box a slice at a time; Loaded once the last line is in.
  void Show(std::shared_ptr<const TFitReport> Report, TText Text, std::function<void()> Loaded);
  // Lets the report shown go (a newer run is under way): its lines stay in the box until the
  // newer run's come, but ShowAll has nothing more to show.
  void Forget();

  // The points left out of the report in the box; 0 where it holds the whole report.
  std::int64_t LeftOut() const { return leftOut_; }
  // Whether ShowAll has the rest of the report to show.
  bool CanShowAll() const { return report_ != nullptr && leftOut_ > 0; }
  // Loads the whole report shown into the box a slice at a time; Loaded once it is in.
  void ShowAll(std::function<void()> Loaded);

 private:
  widgets::TMemo& memo_;
  std::shared_ptr<const TFitReport> report_;  // shown with points left out
  std::int64_t leftOut_ = 0;
};

}  // namespace quillon
