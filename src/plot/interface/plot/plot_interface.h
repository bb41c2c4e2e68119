// What quillon-report and its plotting module share across dlopen: the entry points'
// names and types, and one version number for all of it. The module is handed a TPlotData
// by pointer, a C++ struct whose layout both sides must agree on, so any change to
// TPlotData or to these entry points raises kPlotInterfaceVersion, and the program refuses
// a module of another version before it calls anything else in it.
#pragma once

#include "report/plot_data.h"

#include <cstddef>

namespace quillon::plot {

inline constexpr int kPlotInterfaceVersion = 4;

// The module's version: int quillon_plot_interface_version(void).
inline constexpr const char* kVersionSymbol = "quillon_plot_interface_version";
using TVersionEntry = int (*)();

// Receives the picture's bytes, in one or more parts.
using TPlotSink = void (*)(void* Context, const char* Bytes, std::size_t Size);

// int quillon_render_plot(const TPlotData* Plot, int Png, TPlotSink Sink, void* Context,
//                         char* Error, std::size_t ErrorSize):
// draws Plot as SVG (Png 0) or PNG (Png 1) in memory and hands every byte to Sink; 0 on
// success, else 1 with what went wrong in Error (a NUL-terminated UTF-8 text, cut to fit).
// Nothing is written to any file. It throws nothing: storage refused is "Out of memory".
inline constexpr const char* kRenderSymbol = "quillon_render_plot";
using TRenderEntry = int (*)(const TPlotData*, int, TPlotSink, void*, char*, std::size_t);

}  // namespace quillon::plot
