#pragma once
// The model an effect assigns to a node through "assigned_models_config".
// The list comes from a package, so its first name is package content: a
// model key is handed to the node as it is (the host's finder resolves
// keys), while a name that reaches the file system directly (absolute, with
// "..", or naming an existing file) must lie where the graph's model finder
// may read; otherwise it is refused with a level-6 line and the default is
// used.

#include <string>
#include <vector>

namespace VRC {
class CBundle;
}

namespace VQE {

class ZaskAdapterBase;

// The string list `listKey` of the bundle's "assigned_models_config", or null.
const std::vector<std::string>* assignedModelList(const VRC::CBundle* bundle, const char* listKey);

// The first name of `models` when there is one and the adapter's model
// finder allows it; `fallback` otherwise.
std::string assignedModelName(const ZaskAdapterBase& adapter, const std::vector<std::string>* models,
                              const char* fallback);

}  // namespace VQE
