#include "effect/Features/MusicVideo/parser/VQEMVRecords.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <memory>
#include <sstream>

#include "effect/base/BaseParser.h"
#include "effect/base/VqeRequirement.h"
#include "foundation/log/VQELog.h"

namespace VQE {

void MVTemplateSt::clear() {
    resources.clear();
    features.clear();
    processors.clear();
    animations.clear();
}

std::unordered_map<int, std::string> MVTemplateSt::getRidPathMap() const {
    std::unordered_map<int, std::string> map;
    for (const MVResourceSt& r : resources) map[r.rid] = r.content;
    return map;
}

std::unordered_map<std::string, std::vector<int>> MVTemplateSt::getPathRidMap() const {
    std::unordered_map<std::string, std::vector<int>> map;
    for (const MVResourceSt& r : resources) map[r.content].push_back(r.rid);
    return map;
}

void MVTemplateSt::cloneTemplateBaseInfo(const MVTemplateSt& from) {
    templatePath = from.templatePath;
    version = from.version;
    resolution = from.resolution;
    placeholder = from.placeholder;
    duration = from.duration;
    fps = from.fps;
    engineConfig = from.engineConfig;
    graphs = from.graphs;
}

bool timeRangeContainsTime(const MVTimeRangeSt& range, double t) { return range.start <= t && range.end > t; }

bool isImage(const char* type) { return type && std::strcmp(type, "img") == 0; }

void convertAlgorithmNameToRequirement(VqeRequirement& requirement, const std::string& name) {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> object(cJSON_CreateObject(), &cJSON_Delete);
    cJSON_AddBoolToObject(object.get(), name.c_str(), 1);
    BaseParser::parseRequirement(object.get(), requirement);
}

void printDescriptor(const char* tag, const MVTemplateSt* d) {
    if (!d) {
        VQE_LOGA("%s descriptor=%p\n", "printDescriptor", static_cast<const void*>(d));
        return;
    }
    std::ostringstream s;
    s << "version=" << d->version << ", placeholder=" << d->placeholder << ", res(" << d->resolution.w << ", "
      << d->resolution.h << "), duration=" << d->duration << "\n";
    s << "inputRes: ";
    for (const MVResourceSt& r : d->resources)
        s << "rid=" << r.rid << ", src_in=" << r.src_in << ", src_out=" << r.src_out << ", seq_in=" << r.dest_in
          << ", seq_out=" << r.dest_out << "\n";
    s << "features: ";
    for (const MVFeatureSt& f : d->features) s << "feature ID=" << f.eid << ", path=" << f.path << "\n";
    s << "processors: ";
    for (const MVProcessorSt& p : d->processors) {
        s << "proces-featureID=" << p.featureId << ", ts=" << p.in_ts << ", te=" << p.out_ts << " inputs={";
        for (size_t i = 0; i < p.inputs.size(); ++i) s << " " << i << " id=" << p.inputs[i] << ",";
        s << "}\n";
    }
    VQE_LOGA("%s descriptor=%s \n", tag ? tag : "", s.str().c_str());
}

}  // namespace VQE
