// The test bench's main window: the report box, the three selectors and Close.
//
// Every handler only forwards: showing the window and every change of a selector run
// RunFitTest with the up-down's number of terms; Close closes the window. The report itself
// is written by WriteFitReport (testbench/fit_report.h).
#pragma once

#include "widgets/controls.h"
#include "widgets/form.h"
#include "widgets/spin_edit.h"
#include "widgets/up_down.h"

#include <cstdint>

namespace quillon {

class TFormMain : public widgets::TForm {
 public:
  TFormMain();

  widgets::TMemo MemoResults{this};
  widgets::TButton btnClose{this};
  widgets::TEdit eNumTerms{this};
  widgets::TLabel lblDataSet{this};
  widgets::TLabel lblNumTerms{this};
  widgets::TLabel lblTestNo{this};
  widgets::TSpinEdit seDataSet{this};
  widgets::TSpinEdit seTestNo{this};
  widgets::TUpDown udNumTerms{this};

  void btnCloseClick(widgets::TObject& Sender);
  void FormShow(widgets::TObject& Sender);
  void seDataSetChange(widgets::TObject& Sender);
  void seTestNoChange(widgets::TObject& Sender);
  void udNumTermsClick(widgets::TObject& Sender, widgets::TUpDownButton Button);

  // Reads the data-set and fit-test numbers from the spin edits, loads the data set and
  // writes its report with NumTerms terms into MemoResults. A fit's exception passes
  // through, leaving the report box empty.
  void RunFitTest(std::int32_t NumTerms);
};

// The one main window, created at start-up.
extern TFormMain* FormMain;

}  // namespace quillon
