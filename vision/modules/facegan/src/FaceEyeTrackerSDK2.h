#pragma once
// The eye GAN: per face two eye objects (left, right) that cut a 128 x 128
// crop aligned to an eye template, run the chosen generators on a band of
// it, carry the previous result along the optical flow while the eye hardly
// moves, and classify the eyelid every few frames.
//
// One thread at a time.  Owns its networks, objects and work images; the
// result images it reports stay valid until its next call.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "vision/api/FaceGanApi.h"
#include "vision/api/FaceTypes.h"
#include "vision/modules/facegan/src/Averager.h"

namespace cv {
class DISOpticalFlow;
}

namespace vorpa {
namespace facegan {

class GanNet;
class EyeCls;

using GanInputInfo = vision::FaceGanInput;
using GanEyeResult = vision::FaceGanResult;
using GanOutputInfo = vision::FaceGanOutput;
static_assert(sizeof(GanEyeResult) == 80, "one eye result is 80 bytes");
static_assert(sizeof(GanOutputInfo) == 1608, "the output record is 1608 bytes");

enum FaceGanObjectType {
    kObjectNone = 0,
    kLeftDouble = 1,
    kLeftPlump = 2,
    kLeftDoublePlump = 3,
    kRightDouble = 4,
    kRightPlump = 5,
    kRightDoublePlump = 6,
    kLeftClassify = 7,
    kRightClassify = 8,
    kLeftSingle = 9,
    kRightSingle = 10,
};

bool IsLeftKind(int type);
// Rows of the crop that an object of `type` edits (all 128 columns).
cv::Rect BandOf(int type);

struct TrackingObject2 {
    int type = kObjectNone;
    cv::Mat result;      // 128 x 128 RGB
    cv::Mat prevResult;  // 128 x 128 RGB
    cv::Mat prevGrey;
    cv::Mat transform;   // 2 x 3 float, frame to crop
    bool hasPrev = false;
    bool inUse = false;
    cv::Rect band;
    int classifyCount = 0;
    int frameCount = 0;
    Averager score;
    Averager second;
    // The right eye's result turned back to the frame's side, as reported.
    cv::Mat reported;

    void activate(int objectType);
    void deactivate();
};

class FaceEyeTrackerSDK2 {
public:
    FaceEyeTrackerSDK2();
    virtual ~FaceEyeTrackerSDK2();
    FaceEyeTrackerSDK2(const FaceEyeTrackerSDK2&) = delete;
    FaceEyeTrackerSDK2& operator=(const FaceEyeTrackerSDK2&) = delete;

    // 0, or -5 when the package or a network named by `flags` cannot be used.
    virtual int initFromBuf(const char* buffer, int64_t length, unsigned long flags, int maxFaces);
    // One frame: `faces` maps face ids to their 106 landmarks (in a space of
    // lmWidth x lmHeight); the image is 4-channel, `format` 0 RGBA or 1 BGRA.
    virtual int updateFaceMask(const std::map<int, const AIPoint*>& faces, const uint8_t* image, int width, int height,
                               int stride, int format, int lmWidth, int lmHeight, int flags);

    int setParam(unsigned kind, float value);
    // Fills `out` for the faces of the last call (entries of faces without
    // objects stay as they are).
    void report(const GanInputInfo& input, GanOutputInfo& out);

    // Which object type a new eye gets under `flags`.
    int convertDetectConfig(int flags, bool left) const;

    bool initialised() const { return m_initialised; }
    bool ganLoaded() const { return m_ganLoaded; }
    int maxFaces() const { return m_maxFaces; }
    bool trackingOn() const { return m_tracking; }
    float doubleWeight() const { return m_doubleWeight; }
    float plumpWeight() const { return m_plumpWeight; }
    int classifyPeriod() const { return m_period; }
    int classifyLimit() const { return m_limit; }
    int classifyPhase() const { return m_phase; }
    const std::map<int64_t, TrackingObject2*>& tracked() const { return m_tracked; }
    size_t poolSize() const { return m_pool.size(); }
    // Generator runs since loading (all objects): the cost the tracking saves.
    int64_t networkRuns() const { return m_networkRuns; }

private:
    void forgetAll();
    void preUpdate(const std::map<int, const AIPoint*>& faces, int flags);
    cv::Mat cropEyeRegion(const AIPoint* landmarks, const cv::Mat& image, int format, bool left, float sx, float sy);
    void classify(TrackingObject2& obj);
    bool classifyDue(const TrackingObject2& obj, int flags) const;
    float getTrackingV(const cv::Mat& grey, TrackingObject2& obj);
    void fixAlphaByTracking(cv::Mat& resultBand, const cv::Mat& prevBand, bool hasPrev, bool ran);
    void doDoublePlump(TrackingObject2& obj, const cv::Mat& cropBand, cv::Mat& resultBand);
    void classifyOnly(const std::map<int, const AIPoint*>& faces, const cv::Mat& image, int format, float sx,
                      float sy, int flags);

    std::unique_ptr<GanNet> m_double;
    std::unique_ptr<GanNet> m_plump;
    std::unique_ptr<GanNet> m_single;
    std::unique_ptr<EyeCls> m_classifier;
    cv::Ptr<cv::DISOpticalFlow> m_flow;
    int m_cropWidth = 128, m_cropHeight = 128;
    cv::Mat m_grid;
    cv::Mat m_crop;
    cv::Mat m_map;
    cv::Mat m_grey;
    cv::Mat m_squaredFlow;
    cv::Mat m_warpedPrev;
    cv::Mat m_motionTable;
    // Keys are face id x 2 (+ 1 for the right eye), wide enough for any id.
    std::map<int64_t, TrackingObject2*> m_tracked;
    std::list<std::unique_ptr<TrackingObject2>> m_pool;
    int m_flags = -1;
    std::unique_ptr<uint8_t[]> m_multiplyLut;
    bool m_tracking = true;
    int m_maxFaces = 1;
    float m_doubleWeight = 1.0f;
    float m_plumpWeight = 1.0f;
    int m_period = 12;
    int m_limit = 100000000;
    int m_phase = 4;
    bool m_ganLoaded = false;
    bool m_initialised = false;
    int64_t m_networkRuns = 0;
    std::string m_key;
};

}  // namespace facegan
}  // namespace vorpa
