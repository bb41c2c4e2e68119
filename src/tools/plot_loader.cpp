#include "plot_loader.h"

#include "plot/plot_interface.h"
#include "report/plot_data.h"

#include <dlfcn.h>
#include <unistd.h>

#include <quillon/Messages.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#ifndef QUILLON_PLOT_MODULE
#error "QUILLON_PLOT_MODULE must name the module file"
#endif
#ifndef QUILLON_PLOT_MODULE_RELATIVE
#error "QUILLON_PLOT_MODULE_RELATIVE must give the module's folder relative to the program's"
#endif

namespace quillon::tools {
namespace {

// Whether the loader's reason is storage refused (a limit on the address space reached
// while the toolkit's libraries are mapped): that is said as every other refusal is.
bool OutOfMemory(const char* Why) {
  if (Why == nullptr) return false;
  const std::string_view why = Why;
  for (const std::string_view sign : {"failed to map segment", "cannot map zero-fill pages",
                                      "Cannot allocate memory", "cannot allocate memory"})
    if (why.find(sign) != std::string_view::npos) return true;
  return false;
}

// The module lies beside the program in a build tree, and in the library folder of an
// installation; both are found from the program's own place, never from the environment.
void* LoadModule(std::string& Error) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    Error = "cannot find the plotting library: " + ec.message();
    return nullptr;
  }
  const std::filesystem::path folder = program.parent_path();
  for (const std::filesystem::path& candidate :
       {folder / QUILLON_PLOT_MODULE,
        folder / QUILLON_PLOT_MODULE_RELATIVE / QUILLON_PLOT_MODULE}) {
    if (!std::filesystem::exists(candidate, ec)) continue;
    if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    const char* why = dlerror();
    Error = OutOfMemory(why) ? std::string(kOutOfMemory) + "."
                             : std::string("cannot load the plotting library: ") +
                                   (why ? why : candidate.string());
    return nullptr;
  }
  Error = "plotting is not installed with this program (" QUILLON_PLOT_MODULE " not found)";
  return nullptr;
}

}  // namespace

TRenderedPlot RenderPlot(const TFitReport& Report, bool Png) {
  TRenderedPlot result;
  void* module = LoadModule(result.Error);
  if (module == nullptr) return result;
  // The module stays loaded until the program ends: its toolkit does not unload cleanly.
  // Its version is asked first: a module built for another TPlotData is never called.
  const auto version = reinterpret_cast<plot::TVersionEntry>(dlsym(module, plot::kVersionSymbol));
  if (version == nullptr) {
    result.Error = "the plotting library " QUILLON_PLOT_MODULE
                   " is of an older version than this program (it names no interface "
                   "version); install both from the same build";
    return result;
  }
  if (const int found = version(); found != plot::kPlotInterfaceVersion) {
    result.Error = "the plotting library " QUILLON_PLOT_MODULE " has interface version " +
                   std::to_string(found) + ", this program needs version " +
                   std::to_string(plot::kPlotInterfaceVersion) +
                   "; install both from the same build";
    return result;
  }
  const auto render = reinterpret_cast<plot::TRenderEntry>(dlsym(module, plot::kRenderSymbol));
  if (render == nullptr) {
    result.Error = std::string("the plotting library lacks ") + plot::kRenderSymbol;
    return result;
  }
  const TPlotData plot = MakePlotData(Report, /*ExactCurve=*/true);
  char message[1024] = "";
  const plot::TPlotSink sink = [](void* Context, const char* Bytes, std::size_t Size) {
    static_cast<std::string*>(Context)->append(Bytes, Size);
  };
  if (render(&plot, Png ? 1 : 0, sink, &result.Bytes, message, sizeof message) != 0) {
    result.Bytes.clear();
    result.Error = message[0] != '\0' ? message : "drawing the picture failed";
    if (result.Error == kOutOfMemory) result.Error += '.';
  }
  return result;
}

}  // namespace quillon::tools
