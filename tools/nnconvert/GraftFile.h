#pragma once
// A graft: one JSON file that sets every adapter of a conversion, so a
// model's whole adaptation to a module is one reviewed file.
//
//   {
//     "input":  {"form": "int8"|"int16"|"float", "fraction": N, "scale": S, "offset": O,
//                "bgr": true|false, "name": "data", "size": [H, W]},
//     "outputs": [{"keep": "model output or computed tensor", "rename": "name", "gather": [i, ...],
//                  "sigmoid": true|false, "log": [i, ...],
//                  "linear": [{"matrix": [[row], ...], "bias": [b, ...]}, ...],
//                  "resize": true|false, "cast": "int8"|"int16", "fraction": N}, ...],
//     "constants": [{"name": "name", "values": [v, ...], "cast": "int8"|"int16", "fraction": N}, ...]
//   }
//
// Every member is optional; "size" resizes the network's input to the
// model's extent; "log" appends the logarithms of those channels (counted
// after the gather) for the linear steps to read.  An unknown member, a wrong type or a matrix of ragged
// rows is an error: a misspelt key must not silently drop a step.
#include <string>

#include "tools/nnconvert/TfliteConverter.h"

namespace nnconvert {

// Parses graft text into the adapters of `options` (other fields untouched).
bool ParseGraft(const std::string& text, ConvertOptions& options, std::string& error);

// Reads and parses a graft file.
bool ReadGraftFile(const std::string& path, ConvertOptions& options, std::string& error);

}  // namespace nnconvert
