#pragma once
// Head masks of the tracked faces: each face's square crop is fitted to the
// reference face by a similarity transform, the head network runs on the
// crop, and a face whose aligned contour hardly moved keeps its mask; masks
// are blended with the face's previous one by how far the contour moved.
//
// One tracking object per face slot, keyed by face ID; a face that leaves
// frees its slot and starts afresh when it returns.  One thread at a time.

#include <map>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/headseg/src/HeadSegInterface.h"
#include "vision/modules/headseg/src/HeadSegmentation.h"

namespace vorpa {
namespace beautyengine3 {

// Least-squares similarity from src to dst (2 x 3 float).  Equal point
// counts and isfull false are required (the library's assertion error).
void getBestAffine(const std::vector<cv::Point2f>& src, const std::vector<cv::Point2f>& dst, cv::Mat& out,
                   bool isfull);
// The frame-to-crop transform of a face: its 106 landmarks onto the
// reference face, which then fills size / (1 + 2 margin) pixels centred in
// the crop.
void getCropFaceBestAffine(const std::vector<cv::Point2f>& landmarks, int size, float margin, cv::Mat& out);
// Sum of squared distances over the 32 contour points.
float distance(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b);
// Fades the bottom five rows of a mask when its bottom row holds at least 10
// pixels above 128 (hair reaching below the crop).
void processLongHair(cv::Mat& mask);

struct TrackingObject {
    TrackingObject(int width, int height);
    cv::Mat mask, prevMask;
    double matrix[6] = {0, 0, 0, 0, 0, 0};
    cv::Mat crop;
    // The aligned landmarks this face had last time.
    std::vector<cv::Point2f> aligned;
    bool active = false;
    bool inited = false;
};

class HeadSegHandler {
public:
    HeadSegHandler() = default;

    int SetConfig(int width, int height);
    void SetParam(int kind, float value);
    // 0; -109 on any load failure.
    int InitModel(const char* path);
    int InitModelFromBuff(const char* buffer, int length);
    bool inited() const { return m_inited; }
    // Arguments already checked.
    int GetOutPut(const HeadSegInput& input, HeadSegOutput* output);

    // For tests and diagnostics.
    int maxFaces() const { return m_maxFaces; }
    bool tracking() const { return m_tracking; }
    int poolSize() const { return int(m_pool.size()); }
    int64_t networkRuns() const { return m_networkRuns; }

    // Records of the graph's table, refilled on every frame.
    std::vector<char>& tableScratch() { return m_tableScratch; }

private:
    int AfterLoad(int rc);
    void PreUpdate(const std::map<int, const HeadSegFace*>& faces);

    HeadSegmentation m_net;
    int m_width = 0, m_height = 0;
    bool m_inited = false;
    bool m_tracking = true;
    bool m_ranLast = false;
    int m_maxFaces = 0;
    std::map<int, TrackingObject*> m_tracked;
    std::vector<std::unique_ptr<TrackingObject>> m_pool;
    std::vector<HeadSegItem> m_items;
    std::vector<std::vector<unsigned char>> m_itemBuffers;
    std::vector<char> m_tableScratch;
    int64_t m_networkRuns = 0;
};

}  // namespace beautyengine3
}  // namespace vorpa
