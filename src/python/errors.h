// The units' error kinds as Python exceptions: quillon.Error and the kinds below it, each
// C++ kind translated to its own with the unit's message wherever it escapes a call.
#pragma once

#include "engine/data_file.h"

#include <pybind11/pybind11.h>

#include <string>

namespace quillon::python {

// Adds the exception types to the module and registers the translation.
void InitErrors(pybind11::module_& Module);

// Raises quillon.IntOverflowError with "Integer overflow: " and what overflowed.
[[noreturn]] void RaiseIntOverflow(const std::string& What);

// Raises quillon.DataError with Message, its attributes file, line, column and field from
// Fault.
[[noreturn]] void RaiseDataError(const TDataFault& Fault, const std::string& Message);
// The same error set as Python's current one, not raised.
void SetDataError(const TDataFault& Fault, const std::string& Message);

// Issues quillon.DataWarning with Message; raises where the warnings filter makes it an error.
void WarnData(const std::string& Message);

// Issues quillon.AccuracyWarning with Message; where the warnings filter makes it an
// error, that error is raised (pybind11::error_already_set).
void WarnAccuracy(const std::string& Message);

}  // namespace quillon::python
