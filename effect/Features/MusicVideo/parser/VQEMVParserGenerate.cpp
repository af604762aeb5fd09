// Instantiation of a parsed template for the app's material: the descriptor,
// its timeline boundaries, the algorithm result keys and the information
// record handed to the app.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "effect/Features/MusicVideo/parser/VQEMVParser.h"
#include "render_core/core/ToString.h"

namespace VQE {

namespace {

// Ends at the duration are pushed just past it, so a time equal to the
// duration still lies inside the items that end the MV.
constexpr double kEndEpsilon = 1.1920928955078125e-7;  // 2^-23

char* copyText(const std::string& text) {
    char* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace

void VQEMVParser::generateMVDescriptorWithResource(const MVTemplateSt& t, const vqe_mv_resource_base_info_st* infos,
                                                   int count, MVDescriptor& d) {
    d.cloneTemplateBaseInfo(t);
    d.processors = t.processors;
    d.features = t.features;
    d.preprocessors = t.preprocessors;
    d.postprocessors = t.postprocessors;
    d.animations = t.animations;
    d.stickers = t.stickers;
    d.algorithms = t.algorithms;
    d.resources.clear();
    generateMVDescriptorWithUserResource(t, infos, count, d);
    generateMVDescriptorWithModelResource(t, d);
    generateMVDescriptorWithNoneResource(t, d);
    calculateTotalDuration(d);
    extendTimeRangeContainsLastTimestamp(d);
    printDescriptor("generateForResources", &d);
}

int VQEMVParser::getUserResourceAmount(const std::vector<MVResourceSt>& resources) {
    return static_cast<int>(std::count_if(resources.begin(), resources.end(),
                                          [](const MVResourceSt& r) { return r.from == MV_RESOURCE_FROM_USER; }));
}

void VQEMVParser::generateMVDescriptorWithUserResource(const MVTemplateSt& t, const vqe_mv_resource_base_info_st* infos,
                                                       int count, MVDescriptor& d) {
    appendCompatiableUserResources(t.resources, infos, count, d, getUserResourceAmount(t.resources));
}

void VQEMVParser::appendCompatiableUserResources(const std::vector<MVResourceSt>& resources,
                                                 const vqe_mv_resource_base_info_st* infos, int count,
                                                 MVDescriptor& d, int userAmount) {
    if (count == 0 || !infos) {
        if (count < 0) return;
        for (const MVResourceSt& r : resources) {
            if (r.from != MV_RESOURCE_FROM_USER) continue;
            MVResourceSt copy = r;
            copy.content = d.templatePath + "/" + r.content;
            d.resources.push_back(std::move(copy));
        }
        return;
    }
    if (count < 0) return;
    std::vector<MVResourceSt> slots = resources;
    int appended = 0;
    // The app's material is used round-robin until every user slot is filled;
    // a piece that fits no remaining slot ends the matching.
    while (appended < userAmount) {
        for (int j = 0; j < count && appended < userAmount; ++j) {
            const char* type = infos[j].type ? infos[j].type : "";
            const bool bg = std::strcmp(type, "bgimg") == 0;
            auto slot = std::find_if(slots.begin(), slots.end(), [&](const MVResourceSt& w) {
                return w.from == MV_RESOURCE_FROM_USER && (w.type == type || (w.type == "video" && bg));
            });
            if (slot == slots.end()) return;
            MVResourceSt copy = *slot;
            if (bg) copy.type = "bgimg";
            if (infos[j].path && infos[j].path[0]) copy.content = infos[j].path;
            d.resources.push_back(std::move(copy));
            slots.erase(slot);
            ++appended;
        }
    }
}

void VQEMVParser::generateMVDescriptorWithModelResource(const MVTemplateSt& t, MVDescriptor& d) {
    for (const MVResourceSt& r : t.resources) {
        if (r.from != MV_RESOURCE_FROM_MODEL) continue;
        d.resources.push_back(r);
        d.duration = std::max(d.duration, r.dest_out);
    }
}

void VQEMVParser::generateMVDescriptorWithNoneResource(const MVTemplateSt& t, MVDescriptor& d) {
    for (const MVResourceSt& r : t.resources)
        if (r.from == MV_RESOURCE_FROM_NONE) d.resources.push_back(r);
}

void VQEMVParser::calculateTotalDuration(MVTemplateSt& d) {
    double duration = 0;
    for (const MVProcessorSt& p : d.processors) duration = std::max(duration, p.out_ts);
    for (const MVResourceSt& r : d.resources) duration = std::max(duration, r.dest_out);
    d.duration = duration;
}

void VQEMVParser::extendTimeRangeContainsLastTimestamp(MVTemplateSt& d) {
    const double end = d.duration;
    const double extended = end + kEndEpsilon;
    const auto extend = [&](double& v) {
        if (v >= end) v = extended;
    };
    for (MVProcessorSt& p : d.processors) extend(p.out_ts);
    for (MVResourceSt& r : d.resources) extend(r.dest_out);
    for (MVFilter& f : d.postprocessors) {
        extend(f.currentEnd);
        for (MVTimeRangeSt& c : f.clips) extend(c.end);
    }
}

int findTimeRangeIndex(const std::vector<double>& ranges, double t, bool rejectEqual) {
    int position = 0;
    for (double b : ranges) {
        if (rejectEqual && b == t) return -1;
        if (b > t) return position;
        ++position;
    }
    return static_cast<int>(ranges.size()) - 1;
}

bool addTimeInTimeRanges(std::vector<double>& ranges, double t) {
    const int p = findTimeRangeIndex(ranges, t, true);
    if (p < 0) return false;
    ranges.insert(ranges.begin() + p, t);
    return true;
}

void VQEMVParser::getTimeRanges(std::vector<double>& ranges, const MVTemplateSt& d) {
    ranges.clear();
    ranges.push_back(0);
    ranges.push_back(d.duration);
    for (const MVProcessorSt& p : d.processors) {
        addTimeInTimeRanges(ranges, p.in_ts);
        addTimeInTimeRanges(ranges, p.out_ts);
    }
    for (const MVResourceSt& r : d.resources) {
        addTimeInTimeRanges(ranges, r.dest_in);
        addTimeInTimeRanges(ranges, r.dest_out);
    }
    for (const std::vector<MVFilter>* list : {&d.postprocessors, &d.preprocessors})
        for (const MVFilter& f : *list)
            for (const MVTimeRangeSt& c : f.clips) {
                addTimeInTimeRanges(ranges, c.start);
                addTimeInTimeRanges(ranges, c.end);
            }
}

void VQEMVParser::appendAlgorithmInfos(MVTemplateSt& d) {
    const std::unordered_map<int, std::string> paths = d.getRidPathMap();
    const auto fill = [&](MVAlgorithmPreprocessorConfigST& c) {
        c.resultKey = VRC::ToString<int>(c.rid) + "-" + c.algorithmName + "-" + VRC::ToString<bool>(c.needServerExcute);
        auto it = paths.find(c.rid);
        c.resourcePath = it == paths.end() ? std::string() : it->second;
    };
    for (MVProcessorSt& p : d.processors)
        for (MVAlgorithmPreprocessorConfigST& c : p.algorithms) fill(c);
    for (MVAlgorithmPreprocessorConfigST& c : d.algorithms) fill(c);
}

void VQEMVParser::generateMVInfo(const char* dir, const MVTemplateSt& d, vqe_mv_info_st* info) {
    if (!info) return;
    const std::string folder = dir ? dir : "";
    info->fps = d.fps;
    info->width = d.resolution.w;
    info->height = d.resolution.h;
    std::vector<const MVResourceSt*> shown;
    for (const MVResourceSt& r : d.resources)
        if (!r.content.empty()) shown.push_back(&r);
    const int count = static_cast<int>(shown.size()) + 1;
    auto* entries = static_cast<vqe_mv_info_entry_st*>(std::calloc(static_cast<size_t>(count), sizeof(vqe_mv_info_entry_st)));
    info->entries = entries;
    info->entryCount = entries ? count : 0;
    if (!entries) return;

    double smallestStart = 0, largestEnd = 0;
    for (int i = 1; i < count; ++i) {
        const MVResourceSt& r = *shown[static_cast<size_t>(i - 1)];
        vqe_mv_info_entry_st& e = entries[i];
        e.type = copyText(r.type);
        e.rid = r.rid;
        if (r.from == MV_RESOURCE_FROM_MODEL) {
            e.content = copyText(r.type == "text" ? r.content : folder + "/" + r.content);
            e.isModel = 1;
        } else {
            e.content = copyText(r.content);
            e.isModel = 0;
        }
        e.timelineStart = r.dest_in;
        e.timelineEnd = std::min(r.dest_out, d.duration);
        if (r.type == "img") {
            e.sourceStart = 0;
            e.sourceEnd = e.timelineEnd - e.timelineStart;
        } else {
            e.sourceStart = r.src_in;
            e.sourceEnd = r.src_out;
        }
        e.width = r.resolution.w;
        e.height = r.resolution.h;
        e.fillMode = r.fill_mode == MV_FILL_MODE_ASPECT_FILL ? 1 : 0;
        e.reservedFlag1 = r.reservedFlag1;
        e.reservedInt = r.reservedInt;
        e.reservedFlag2 = r.reservedFlag2;
        e.reservedString = copyText(r.reservedString);
        e.reservedValue1 = r.reservedValue1;
        e.reservedValue2 = r.reservedValue2;
        smallestStart = std::min(smallestStart, e.timelineStart);
        largestEnd = std::max(largestEnd, e.timelineEnd);
    }

    vqe_mv_info_entry_st& p = entries[0];
    const bool image = d.placeholder.find('.') != std::string::npos;
    p.type = copyText(image ? "img" : "unknown");
    p.content = copyText(folder + "/" + d.placeholder);
    p.isModel = 1;
    p.rid = -1;
    p.timelineStart = smallestStart;
    p.timelineEnd = largestEnd;
    if (image) {
        p.sourceStart = 0;
        p.sourceEnd = std::fabs(largestEnd - smallestStart);
    } else {
        p.sourceStart = smallestStart;
        p.sourceEnd = largestEnd;
    }
    p.width = -1;
    p.height = -1;
    p.reservedString = copyText("");
}

void VQEMVParser::releaseMVInfoEntries(vqe_mv_info_st* info) {
    if (!info || !info->entries) return;
    for (int i = 0; i < info->entryCount; ++i) {
        delete[] info->entries[i].content;
        delete[] info->entries[i].type;
        delete[] info->entries[i].reservedString;
    }
    std::free(info->entries);
    info->entries = nullptr;
    info->entryCount = 0;
}

}  // namespace VQE
