// The units' error kinds as Python exceptions: quillon.Error and the kinds below it, each
// C++ kind translated to its own with the unit's message wherever it escapes a call.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace quillon::python {

// Adds the exception types to the module and registers the translation.
void InitErrors(pybind11::module_& Module);

// Issues quillon.AccuracyWarning with Message; where the warnings filter makes it an
// error, that error is raised (pybind11::error_already_set).
void WarnAccuracy(const std::string& Message);

}  // namespace quillon::python
