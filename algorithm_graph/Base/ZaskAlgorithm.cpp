#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

namespace {

template <class T>
void takeFirst(const std::vector<T>& values, T& out) {
    if (!values.empty()) out = values.front();
}

}  // namespace

void ZaskAlgorithm::mergeIntParam(const std::string&, const std::vector<int64_t>& values, int64_t& out) const {
    takeFirst(values, out);
}

void ZaskAlgorithm::mergeFloatParam(const std::string&, const std::vector<float>& values, float& out) const {
    takeFirst(values, out);
}

void ZaskAlgorithm::mergeStringParam(const std::string&, const std::vector<std::string>& values,
                                     std::string& out) const {
    takeFirst(values, out);
}

}  // namespace Zask
