#pragma once
// Our own model file format for the CoreML stand-in.
//
// A model file (by convention ".mlmodel") is:
//   the line "calv-coreml-model 1\n",
//   the decimal byte length of the description followed by "\n",
//   the description: JSON text,
//   the network: a model container of the neural-network facade, to the end.
// The description:
//   {"inputs":  [feature, ...], "outputs": [feature, ...]}
//   feature: {"name": text, "type": "multiArray" | "image", "blob": text?,
//             multi-array: "shape": [int, ...], "dataType": 65568 | 65600 | 131104 (default Float32)
//             image: "width": int, "height": int, "pixelFormat": int (default BGRA)}
// Keys keep the order of the arrays.  A compiled model is a folder holding
// the description as "model.json" and the network as "model.bin".
#include <cstdint>
#include <string>
#include <vector>

#include "platform/coreml/CoreML.h"

namespace platform::coreml {

inline constexpr const char* kModelFileMagic = "calv-coreml-model 1\n";
inline constexpr const char* kCompiledDescriptionFile = "model.json";
inline constexpr const char* kCompiledNetworkFile = "model.bin";

// The bytes of a model file.
std::vector<uint8_t> encodeModelFile(const std::string& descriptionJson, const std::vector<uint8_t>& network);
// Splits a model file; false with the error set when it is not one.
bool decodeModelFile(const std::vector<uint8_t>& file, std::string* descriptionJson, std::vector<uint8_t>* network,
                     Error* error);
// Parses and checks a description (unique names, at least one input and one
// output, positive dimensions, known types).
bool parseModelDescription(const std::string& json, ModelDescription* description, Error* error);

bool readFileBytes(const std::string& path, std::vector<uint8_t>* bytes);
bool writeFileBytes(const std::string& path, const void* data, size_t size);

}  // namespace platform::coreml
