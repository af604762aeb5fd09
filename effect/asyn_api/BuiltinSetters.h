#pragma once
// The built-in feature setters as one engine instance executes them.  The C
// interface calls them directly while asynchronous mode is off, and the
// message handler calls the same functions on the frame thread for a queued
// request, so a request has exactly the effect of the direct call.

#include <string>

#include "effect/asyn_api/AsynMsgTarget.h"

namespace VQE {
namespace BuiltinSetters {

constexpr const char* kGeneralEffectType = "GeneralEffect";
constexpr int kAdjustmentFirst = 1001;
constexpr int kAdjustmentLast = 1009;

// Pass name of an adjustment type ("brightness" for 1001 ... "fade" for 1009), null outside.
const char* adjustmentPassName(int type);

// Intensity by type: 1, 2, 9 beauty; 3, 4, 5, 21..37 reshape; 10 skin tone;
// 12 filter; 17..20 makeup parts; 38 HDR; 1001..1009 adjustments.  -1 for
// another type or when the target feature does not exist, else 0.
int setIntensity(AsynMsgTarget& target, int type, float intensity);
// Smoothing (type 2), then brightening (type 1) when the first answered 0.
int updateBeauty(AsynMsgTarget& target, float smooth, float brighten);
int updateReshapeFace(AsynMsgTarget& target, float intensity);
// Eye (type 4), then cheek (type 5) when the first answered 0.
int updateReshapeFaceIntensity(AsynMsgTarget& target, float eye, float cheek);

int setBeauty(AsynMsgTarget& target, const std::string& path);
int setBuildInMakeup(AsynMsgTarget& target, const std::string& path);
int setBuildInHdr(AsynMsgTarget& target, const std::string& path);
int setReshapeFace(AsynMsgTarget& target, const std::string& path);
int setSkinToneFilter(AsynMsgTarget& target, const std::string& path);

// The colour filter requests; -1 when the "Filter" feature does not exist.
int setColorFilter(AsynMsgTarget& target, const std::string& path);
int switchColorFilter(AsynMsgTarget& target, const std::string& left, const std::string& right, float position);
int setColorFilterIntensity(AsynMsgTarget& target, const std::string& path, float intensity);
int switchColorFilterIntensity(AsynMsgTarget& target, const std::string& left, const std::string& right,
                               float position, float leftIntensity, float rightIntensity);

// Points an adjustment type at a package (empty path: switches it off).
int setAdjustmentResource(AsynMsgTarget& target, int type, const std::string& path);
// Sets the "intensity" uniform of a pass of an adjustment package; 0 disables it.
int setAdjustmentIntensity(AsynMsgTarget& target, const std::string& passName, const std::string& path,
                           float intensity);

// "key: value, key: value": only the space counts as blank; the text ends at
// its first NUL.  False, out untouched, for a pair without a colon or without
// a value after it.
bool parseAudioRecognizeDict(const std::string& text, AudioRecognizeDict& out);
// Parses and applies; -1 with an error line when the text does not parse.
int setAudioRecognizeDict(AsynMsgTarget& target, const std::string& text);

}  // namespace BuiltinSetters
}  // namespace VQE
