// The test bench program: one window showing the report of the selected fit.
#include "testbench/main_window.h"
#include "widgets/application.h"

using quillon::FormMain;
using quillon::widgets::Application;

int main(int argc, char* argv[]) {
  quillon::widgets::TToolkit Toolkit(argc, argv);  // the toolkit initialises itself
  Application.Initialize();
  Application.CreateForm(FormMain);
  return Application.Run();
}
