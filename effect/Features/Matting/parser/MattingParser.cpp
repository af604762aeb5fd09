#include "effect/Features/Matting/parser/MattingParser.h"

#include <cjson/cJSON.h>

#include "effect/Features/BigMouth/parser/BigMouthParser.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/device/ConversionHelper.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

using VRC::JsonUtil;

namespace {

// A colour string converted; false when the item is no string or no colour.
bool readColor(const cJSON* item, VRC::Color& color) {
    std::string text;
    if (!JsonUtil::toString(item, text)) return false;
    return VRC::ConversionHelper::str2color(text, color);
}

bool readColorKey(const cJSON* json, const char* name, VRC::Color& color) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, name);
    if (!cJSON_IsString(item)) return false;
    return readColor(item, color);
}

void failParse() { VQE_LOGE("Parser: Error: parse matting filter fail!!!!!"); }

}  // namespace

bool MattingParser::registerParser() {
    ParserFactory::registerParser(PARSER_NAME, [] { return new MattingParser(); });
    return true;
}

vqe_protocol_param_st* MattingParser::createProtocol() { return new vqe_filter_matting_st(); }

vqe_border_frame_st MattingParser::parseBorderFrame(const cJSON* json) {
    vqe_border_frame_st clip;
    std::string dir;
    if (!JsonUtil::getStringObject(json, "frameDir", dir)) {
        VQE_LOGI("MattingParser frameClips Error: BORDER_FRAME_DIR");
    } else if (!VQEBasic::PackagePath::resolve(getResourceDir(), dir, clip.frameDir)) {
        // Refused (logged by the resolver): the clip has no folder to read frames from.
        clip.frameDir.clear();
    } else if (!dir.empty() && dir.back() == '/' && (clip.frameDir.empty() || clip.frameDir.back() != '/')) {
        clip.frameDir += '/';
    }
    if (!JsonUtil::getStringObject(json, "framePrefix", clip.framePrefix))
        VQE_LOGI("MattingParser frameClips Error: BORDER_FRAME_PREFIX");
    if (!JsonUtil::getIntObject(json, "frameCount", clip.frameCount))
        VQE_LOGI("MattingParser frameClips Error: BORDER_FRAME_COUNT");
    if (!JsonUtil::getFloatObject(json, "frameInterval", clip.frameInterval))
        VQE_LOGI("MattingParser frameClips Error: BORDER_FRAME_INTERVAL");
    if (!JsonUtil::getIntObject(json, "frameLoopCount", clip.frameLoopCount))
        VQE_LOGI("MattingParser frameClips Error: BORDER_FRAME_LOOP_CNT");
    if (!JsonUtil::getIntObject(json, "framePlayTime", clip.framePlayTime))
        VQE_LOGE("MattingParser frameClips Error: BORDER_FRAME_PLAY_TIME");
    if (!JsonUtil::getIntObject(json, "borderWidthInPixel", clip.borderWidthInPixel))
        VQE_LOGI("MattingParser frameClips Error: BORDER_WIDTH");
    if (!JsonUtil::getIntObject(json, "borderLengthInPixel", clip.borderLengthInPixel))
        VQE_LOGI("MattingParser frameClips Error: BORDER_LENGTH");
    if (!JsonUtil::getIntObject(json, "borderFrameLengthInUnit", clip.borderFrameLengthInUnit))
        VQE_LOGI("MattingParser frameClips Error: BORDER_LENGTH_UNIT");
    if (!JsonUtil::getIntObject(json, "borderFrameSpacingInUnit", clip.borderFrameSpacingInUnit))
        VQE_LOGI("MattingParser frameClips Error: BORDER_SPACING_UNIT");
    if (!JsonUtil::getBoolObject(json, "borderHidden", clip.borderHidden))
        VQE_LOGI("MattingParser frameClips Error: BORDER_HIDDEN");
    JsonUtil::getIntObject(json, "contourType", clip.contourType);
    JsonUtil::getFloatObject(json, "contourStable", clip.contourStable);
    return clip;
}

std::unique_ptr<vqe_matting_border_st> MattingParser::parseBorder(const cJSON* json) {
    auto border = std::make_unique<vqe_matting_border_st>();
    if (!JsonUtil::getIntObject(json, "type", border->type) || !JsonUtil::getDoubleObject(json, "fps", border->fps))
        return nullptr;
    if (!(border->fps > 0.0)) {
        VQE_LOGE("Parser: Error: parse matting border fail, fps is not valid! %f", border->fps);
        return nullptr;
    }
    if (border->type == 3) {
        const cJSON* clips = JsonUtil::getJsonArray(json, "frameClips");
        if (!clips) return nullptr;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, clips) { border->frameClips.push_back(parseBorderFrame(item)); }
    }
    const cJSON* colors = JsonUtil::getJsonArray(json, "color");
    if (!colors) return nullptr;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, colors) {
        VRC::Color color;
        if (readColor(item, color)) border->colors.push_back(color);
    }
    return border;
}

std::unique_ptr<vqe_matting_lut_filter_st> MattingParser::parseLutFilter(const cJSON* json) {
    auto lut = std::make_unique<vqe_matting_lut_filter_st>();
    JsonUtil::getFloatObject(json, "intensity", lut->intensity);
    if (!JsonUtil::getStringObject(json, "path", lut->path)) return nullptr;
    return lut;
}

vqe_line_unit_st MattingParser::parseLineUnit(const cJSON* json) {
    vqe_line_unit_st unit;
    if (!JsonUtil::getIntObject(json, "startFrame", unit.startFrame))
        VQE_LOGI("MattingParser lineUnits Error: SEQ_LINE_START_KEY");
    if (!JsonUtil::getIntObject(json, "endFrame", unit.endFrame))
        VQE_LOGI("MattingParser lineUnits Error: SEQ_LINE_END_KEY");
    if (!JsonUtil::getIntObject(json, "startKey", unit.startKey))
        VQE_LOGI("MattingParser lineUnits Error: SEQ_LINE_START_KEY");
    if (!JsonUtil::getIntObject(json, "endKey", unit.endKey))
        VQE_LOGI("MattingParser lineUnits Error: SEQ_LINE_END_KEY");
    if (!JsonUtil::getBoolObject(json, "clockwise", unit.clockwise))
        VQE_LOGI("MattingParser lineUnits Error: SEQ_LINE_CLOCKWISE");
    VRC::Color color;
    if (readColorKey(json, "color", color))
        unit.color = color;
    else
        VQE_LOGI("MattingParser lineUnits Error: SEQ_LINE_COLOR");
    if (!JsonUtil::getBoolObject(json, "hidden", unit.hidden))
        VQE_LOGI("MattingParser lineUnits Error: SEQ_LINE_HIDDEN");
    return unit;
}

bool MattingParser::parseLineClip(const cJSON* json, std::vector<vqe_line_clip_st>& out) {
    vqe_line_clip_st clip;
    if (!JsonUtil::getIntObject(json, "frameCount", clip.frameCount)) {
        VQE_LOGI("MattingParser lineClips Error: SEQ_LINE_FRAME_COUNT");
        return false;
    }
    VRC::Color color;
    if (readColorKey(json, "backColor", color))
        clip.backColor = color;
    else
        VQE_LOGI("MattingParser lineClips Error: SEQ_LINE_BACK_COLOR");
    if (const cJSON* units = JsonUtil::getJsonArray(json, "lineUnits")) {
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, units) { clip.lineUnits.push_back(parseLineUnit(item)); }
    }
    out.push_back(std::move(clip));
    return true;
}

std::unique_ptr<vqe_matting_seq_line_st> MattingParser::parseSeqLines(const cJSON* json) {
    auto seq = std::make_unique<vqe_matting_seq_line_st>();
    if (!JsonUtil::getDoubleObject(json, "fps", seq->fps)) return nullptr;
    if (!JsonUtil::getIntObject(json, "borderWidthInPixel", seq->borderWidthInPixel))
        VQE_LOGI("MattingParser frameClips Error: BORDER_WIDTH");
    if (!JsonUtil::getIntObject(json, "borderLengthInPixel", seq->borderLengthInPixel))
        VQE_LOGI("MattingParser frameClips Error: BORDER_LENGTH");
    if (!JsonUtil::getFloatObject(json, "paddingScale", seq->paddingScale))
        VQE_LOGI("MattingParser frameClips Error: SEQ_LINE_PADDING_SCALE");
    if (!JsonUtil::getFloatObject(json, "smooth", seq->smooth))
        VQE_LOGI("MattingParser frameClips Error: SEQ_LINE_SMOOTH");
    if (!JsonUtil::getBoolObject(json, "fixedKeypoint", seq->fixedKeypoint))
        VQE_LOGI("MattingParser frameClips Error: SEQ_LINE_FIXED");
    const cJSON* clips = JsonUtil::getJsonArray(json, "lineClips");
    if (!clips) return nullptr;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, clips) {
        if (!parseLineClip(item, seq->lineClips)) return nullptr;
    }
    return seq;
}

bool MattingParser::parseContent(cJSON* content, vqe_protocol_param_st* param) {
    auto* record = dynamic_cast<vqe_filter_matting_st*>(param);
    if (!record || !content) {
        failParse();
        return false;
    }
    record->resourceDir = getResourceDir();
    if (!JsonUtil::getStringObject(content, "mattingType", record->filterType))
        record->filterType = vqe_filter_matting_st::TYPE_COMMON;
    JsonUtil::getBoolObject(content, "isDebug", record->isDebug);
    JsonUtil::getBoolObject(content, "reverseMask", record->reverseMask);
    JsonUtil::getFloatObject(content, "bgBlendAlpha", record->bgBlendAlpha);
    JsonUtil::getFloatObject(content, "bgGamma", record->bgGamma);
    JsonUtil::getFloatObject(content, "maskBlurIndensity", record->maskBlurIndensity);
    JsonUtil::getBoolObject(content, "defaultInvisible", record->defaultInvisible);
    JsonUtil::getFloatObject(content, "indensity", record->indensity);
    JsonUtil::getFloatObject(content, "headFactor", record->headFactor);

    const cJSON* rect = cJSON_GetObjectItemCaseSensitive(content, "activeRect");
    if (cJSON_IsArray(rect)) {
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, rect) {
            if (cJSON_IsNumber(item)) record->activeRect.push_back(item->valuedouble);
        }
    } else if (!rect) {
        record->activeRect = {0.0, 0.0, 1.0, 1.0};
    }

    const cJSON* trigger = cJSON_GetObjectItemCaseSensitive(content, "trigger");
    if (cJSON_IsObject(trigger)) record->trigger = BigMouthParser::parseTrigger(trigger);

    const cJSON* border = cJSON_GetObjectItemCaseSensitive(content, "border");
    if (cJSON_IsObject(border)) {
        record->border = parseBorder(border);
        if (!record->border) {
            failParse();
            return false;
        }
    }
    const cJSON* lut = cJSON_GetObjectItemCaseSensitive(content, "fliter");
    if (cJSON_IsObject(lut)) {
        record->lutFilter = parseLutFilter(lut);
        if (!record->lutFilter) {
            failParse();
            return false;
        }
    }
    const cJSON* seq = cJSON_GetObjectItemCaseSensitive(content, "seqLines");
    if (cJSON_IsObject(seq)) {
        record->seqLines = parseSeqLines(seq);
        if (!record->seqLines) {
            failParse();
            return false;
        }
    }
    return true;
}

}  // namespace VQE
