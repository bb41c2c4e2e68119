#include "app/report_box.h"

#include "report/report_lines.h"

#include <QLocale>

#include <string>
#include <utility>
#include <vector>

namespace quillon {

namespace {

// Lines go into the box this many to a chunk.
constexpr std::size_t kLinesPerChunk = 1024;

// Lines joined into chunks of kLinesPerChunk.
void AppendChunks(const std::vector<std::string>& Lines, QStringList& Chunks) {
  for (std::size_t first = 0; first < Lines.size(); first += kLinesPerChunk) {
    QString chunk;
    for (std::size_t i = first; i < Lines.size() && i < first + kLinesPerChunk; ++i) {
      if (i > first) chunk += u'\n';
      chunk += QString::fromStdString(Lines[i]);
    }
    Chunks.append(std::move(chunk));
  }
}

QString Joined(const std::vector<std::string>& Lines) {
  QString text;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    if (i > 0) text += u'\n';
    text += QString::fromStdString(Lines[i]);
  }
  return text;
}

// The report box's lines, as the report's lines are written into a list.
class TMemoReportLines final : public TLines {
 public:
  explicit TMemoReportLines(widgets::TMemo& Memo) : memo_(Memo), update_(Memo.Lines) {}
  void Clear() override { memo_.Lines.Clear(); }
  void Add(const std::string& Line) override { memo_.Lines.Add(QString::fromStdString(Line)); }

 private:
  widgets::TMemo& memo_;
  widgets::TMemoLines::TUpdate update_;  // the box lays the lines out once, at the end
};

}  // namespace

TReportBox::TText TReportBox::TextOf(const TFitReport& Report) {
  TText text;
  const std::size_t points = Report.Fitted && !Report.TooFewPoints ? Report.Points.size() : 0;
  if (points <= kWholePoints) {
    AppendChunks(ReportLines(Report), text.Chunks);
    return text;
  }
  const std::size_t head = 2 + kShownPoints, tail = 2 + points - kShownPoints;
  const std::size_t total = ReportLineCount(Report);
  text.LeftOut = static_cast<std::int64_t>(points - 2 * kShownPoints);
  AppendChunks(ReportLines(Report, 0, head), text.Chunks);
  text.Chunks.append(QStringLiteral("… %1 more points: Show All Lines …")
                         .arg(QLocale().toString(static_cast<qlonglong>(text.LeftOut))));
  AppendChunks(ReportLines(Report, tail, total - tail), text.Chunks);
  return text;
}

void TReportBox::Write(const std::shared_ptr<const TFitReport>& Report) {
  Forget();
  TMemoReportLines lines(memo_);
  WriteFitReport(*Report, lines);
}

void TReportBox::Show(std::shared_ptr<const TFitReport> Report, TText Text,
                      std::function<void()> Loaded) {
  leftOut_ = Text.LeftOut;
  report_ = leftOut_ > 0 ? std::move(Report) : nullptr;
  if (Text.Chunks.isEmpty()) {
    memo_.Lines.Clear();
    if (Loaded) Loaded();
    return;
  }
  memo_.LoadLines(std::move(Text.Chunks), std::move(Loaded));
}

void TReportBox::Forget() {
  report_.reset();
  leftOut_ = 0;
}

void TReportBox::ShowAll(std::function<void()> Loaded) {
  if (!CanShowAll()) return;
  const std::shared_ptr<const TFitReport> report = report_;
  leftOut_ = 0;
  memo_.LoadLines(
      static_cast<std::int64_t>(ReportLineCount(*report)),
      [report](std::int64_t First, int Count) {
        return Joined(
            ReportLines(*report, static_cast<std::size_t>(First), static_cast<std::size_t>(Count)));
      },
      [this, Loaded = std::move(Loaded)] {
        report_.reset();  // all of it is in the box now
        if (Loaded) Loaded();
      });
}

}  // namespace quillon
