// The test bench program: one window showing the report of the selected fit, or of the
// data file given as the program's only argument.
#include "app/main_window.h"
#include <quillon/Messages.h>
#include "widgets/application.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

using quillon::FormMain;
using quillon::widgets::Application;

namespace {

int Run(int argc, char* argv[]) {
  // The program reads its own arguments, before any window: --help needs no display.
  CLI::App cli{
      "The Quillon test bench: polynomial least-squares fits in 80-bit extended "
      "precision, with a report of every run.",
      "quillon"};
  std::string dataFile;
  cli.add_option("data-file", dataFile, "A data file to report on: two columns, x and y");
  cli.set_version_flag("--version", std::string("quillon ") + QUILLON_VERSION);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "quillon: %s (see --help)\n", e.what());
    return 2;
  }

  // The toolkit initialises itself; it takes none of Qt's options from the command line.
  quillon::widgets::TToolkit Toolkit(argc, argv);
  Application.Initialize();
  Application.CreateForm(FormMain);
  if (!dataFile.empty()) FormMain->OpenDataFile(QString::fromStdString(dataFile));
  return Application.Run();
}

}  // namespace

// No exception ends the program by an abort: storage refused is "quillon: Out of memory.",
// anything else its message, with exit status 1.
int main(int argc, char* argv[]) {
  return quillon::RunGuarded("quillon", [&] { return Run(argc, argv); });
}
