// The test bench program: one window showing the report of the selected fit.
#include "app/main_window.h"
#include "widgets/application.h"

using quillon::FormMain;
using quillon::widgets::Application;

int main(int argc, char* argv[]) {
  // The toolkit initialises itself. It takes none of Qt's options from the command line;
  // the program's own arguments (Toolkit.ProgramArguments()) are not read yet.
  quillon::widgets::TToolkit Toolkit(argc, argv);
  Application.Initialize();
  Application.CreateForm(FormMain);
  return Application.Run();
}
