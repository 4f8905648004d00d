// py_records.hpp: JSON records through a Pipe: evaluate_json, map_json and map_json_lines.
//
// A record is one JSON object (bytes or str) and the dataset of its evaluation. map_json and
// map_json_lines evaluate records in batches: the records of a batch are gathered with the GIL
// taken, evaluated with it released (once for the whole batch), and their results made into
// Python objects with it taken again, so that several Python threads evaluate at once. Results
// come in the order of the records.
#pragma once

#include <pybind11/pybind11.h>

#include "bindings/python/src/py_pipe.hpp"

namespace pipette::python {

void bindRecordMethods(py::module_& module, py::class_<PyPipe>& pipe);

}  // namespace pipette::python
