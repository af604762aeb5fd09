#pragma once
// The plane-tracking SLAM library as its callers see it: its records and its
// C functions.  The library registers a table of its functions; every call
// below looks the table up, so a build without the library (or a call with a
// null tracker) gets the library's own "no tracker" answer instead of a
// missing symbol or a crash.
//
// Ownership: the tracker belongs to whoever created it and is ended with
// destroyTarnSLAM.  Boundary and point arrays returned by getPlane and
// getFeaturePoints belong to the library until handed back with
// releasePlane / releasePoints.  The library serialises calls on one tracker.

#include <cstdint>

// Tracker versions.
enum TarnSLAM_Version : int32_t {
    TARN_SLAM_VERSION_DEBUG = 0,
    TARN_SLAM_VERSION_HORIZONTAL_PLANE = 2,
    TARN_SLAM_VERSION_REGION = 3,
    TARN_SLAM_VERSION_VISUAL_ODOMETRY = 4,
    TARN_SLAM_VERSION_VERTICAL_PLANE = 5,
    TARN_SLAM_VERSION_GENERAL_PLANE = 6,
    TARN_SLAM_VERSION_CIRCLE = 7,
    TARN_SLAM_VERSION_VISUAL_ODOMETRY_PLUS = 8,
};

using TarnSLAM_MaskType = int32_t;

struct TarnSLAM_CameraInfo {
    int32_t color;
    int32_t is_front;
    int32_t orientation;
    float fx;
    float fy;
    float cx;
    float cy;
    float skew;
    float fov;
    int32_t reserved0;
    bool enabled;
    int32_t reserved1;
    int32_t reserved2;
};

// A touch: flag non-zero asks for a plane under (x, y), normalised image coordinates.
struct TarnSLAM_ClickFlag {
    int32_t flag;
    float x;
    float y;
};

struct TarnSLAM_Pose {
    float R[9];  // row-major
    float T[3];
    int32_t status;  // 1 while tracking, -1 without a tracker
    int32_t plane_detected;
};

struct TarnSLAM_Plane {
    int32_t id;
    float normal[3];
    float offset;
    float center[3];
    float* boundary;  // library-owned until releasePlane
    int32_t boundary_count;
};

struct TarnSLAM_Points {
    int32_t count;
    float* points;  // 2 x count
    float* depths;  // count, only with depth
};

struct TarnSLAM_ImuData {
    double acc[3];
    double gyr[3];
    double gra[3];
    double rot[9];
    double timestamp;
};

struct TarnSLAM_Circle {
    bool found;
    int32_t id;
    float position[3];
    float normal[3];
    float radius;
};

struct TarnSLAM_LightEstimation {
    float color[4];
    int32_t valid;
};

struct TarnSLAM_CameraIntrinsic {
    float fx;
    float fy;
    float cx;
    float cy;
};

struct TarnSLAM_Homography {
    float H[9];
    int32_t status;
};

// Which motion sensors the device has, as two 64-bit words.
struct TarnSLAM_SensorInfo {
    uint64_t words[2];
};

// The library's functions.  Any entry may be null; its call then answers as
// for a null tracker.
struct TarnSlamLibrary {
    int32_t (*initTarnSLAMFromBuffer)(const char* device, const char* model, int32_t size,
                                      const TarnSLAM_CameraInfo* camera, int32_t version, void** tracker);
    int32_t (*initTarnSLAMFullFromBuffer)(const char* device, const char* model, int32_t size,
                                          const TarnSLAM_CameraInfo* camera, TarnSLAM_SensorInfo sensors,
                                          int32_t version, void** tracker);
    void (*setTarnSLAMVersion)(void* tracker, int32_t version);
    void (*setTarnSLAMInputCheck)(void* tracker, int32_t enabled);
    int32_t (*ingestAcc)(void* tracker, double x, double y, double z, double time);
    int32_t (*ingestGyr)(void* tracker, double x, double y, double z, double time);
    int32_t (*ingestGra)(void* tracker, double x, double y, double z, double time);
    int32_t (*ingestOri)(void* tracker, const double* rotation, double time);
    int32_t (*ingestImu)(void* tracker, TarnSLAM_ImuData data);
    void (*setPlaneNormal)(void* tracker, float x, float y, float z);
    void (*setTarnSLAMMask)(void* tracker, const uint8_t* mask, int32_t width, int32_t height, TarnSLAM_MaskType type);
    TarnSLAM_Pose (*runTarnSLAM)(void* tracker, const uint8_t* image, int32_t width, int32_t height,
                                 int32_t channels, int32_t stride, TarnSLAM_ClickFlag click, double time);
    TarnSLAM_Plane (*getPlane)(void* tracker, TarnSLAM_Pose pose, int32_t flag);
    void (*releasePlane)(TarnSLAM_Plane* plane);
    TarnSLAM_Pose (*getPlanePose)(void* tracker, TarnSLAM_Pose pose, int32_t flag, TarnSLAM_ClickFlag click);
    TarnSLAM_Pose (*getPlanePoseOnOrigin)(void* tracker, TarnSLAM_Pose pose, int32_t flag, TarnSLAM_Plane plane);
    TarnSLAM_Points (*getFeaturePoints)(void* tracker, bool withDepth);
    void (*releasePoints)(TarnSLAM_Points* points);
    int32_t (*getTrackingStateReason)(void* tracker);
    TarnSLAM_Circle (*getCircle)(void* tracker);
    TarnSLAM_LightEstimation (*getLightEstimation)(void* tracker, const uint8_t* image, int32_t width, int32_t height,
                                                   int32_t channels, int32_t stride);
    int32_t (*getIntrinsic)(void* tracker, int32_t width, int32_t height, TarnSLAM_CameraIntrinsic* out);
    TarnSLAM_Homography (*getHomographyFromLastFrame)(void* tracker, int32_t flag);
    void (*computeIntrinsic)(void* tracker, int32_t width, int32_t height, TarnSLAM_CameraIntrinsic* out);
    void (*destroyTarnSLAM)(void* tracker);
};

// Registers the library's table (null unregisters); returns the previous one.
// The table must outlive its registration.
const TarnSlamLibrary* setTarnSlamLibrary(const TarnSlamLibrary* library);
const TarnSlamLibrary* getTarnSlamLibrary();

// Answers 4 for a null handle address; without the library 4 as well.
constexpr int32_t kTarnSlamNoTracker = 4;

TarnSLAM_CameraInfo* initCameraInfo(TarnSLAM_CameraInfo* info);
int32_t initTarnSLAMFromBuffer(const char* device, const char* model, int32_t size, const TarnSLAM_CameraInfo* camera,
                               int32_t version, void** tracker);
int32_t initTarnSLAMFullFromBuffer(const char* device, const char* model, int32_t size,
                                   const TarnSLAM_CameraInfo* camera, TarnSLAM_SensorInfo sensors, int32_t version,
                                   void** tracker);
void setTarnSLAMVersion(void* tracker, int32_t version);
void setTarnSLAMInputCheck(void* tracker, int32_t enabled);
int32_t ingestAcc(void* tracker, double x, double y, double z, double time);
int32_t ingestGyr(void* tracker, double x, double y, double z, double time);
int32_t ingestGra(void* tracker, double x, double y, double z, double time);
int32_t ingestOri(void* tracker, const double* rotation, double time);
int32_t ingestImu(void* tracker, TarnSLAM_ImuData data);
void setPlaneNormal(void* tracker, float x, float y, float z);
void setTarnSLAMMask(void* tracker, const uint8_t* mask, int32_t width, int32_t height, TarnSLAM_MaskType type);
TarnSLAM_Pose runTarnSLAM(void* tracker, const uint8_t* image, int32_t width, int32_t height, int32_t channels,
                          int32_t stride, TarnSLAM_ClickFlag click, double time);
TarnSLAM_Plane getPlane(void* tracker, TarnSLAM_Pose pose, int32_t flag);
void releasePlane(TarnSLAM_Plane* plane);
TarnSLAM_Pose getPlanePose(void* tracker, TarnSLAM_Pose pose, int32_t flag, TarnSLAM_ClickFlag click);
TarnSLAM_Pose getPlanePoseOnOrigin(void* tracker, TarnSLAM_Pose pose, int32_t flag, TarnSLAM_Plane plane);
TarnSLAM_Points getFeaturePoints(void* tracker, bool withDepth);
void releasePoints(TarnSLAM_Points* points);
int32_t getTrackingStateReason(void* tracker);
TarnSLAM_Circle getCircle(void* tracker);
TarnSLAM_LightEstimation getLightEstimation(void* tracker, const uint8_t* image, int32_t width, int32_t height,
                                            int32_t channels, int32_t stride);
int32_t getIntrinsic(void* tracker, int32_t width, int32_t height, TarnSLAM_CameraIntrinsic* out);
TarnSLAM_Homography getHomographyFromLastFrame(void* tracker, int32_t flag);
void computeIntrinsic(void* tracker, int32_t width, int32_t height, TarnSLAM_CameraIntrinsic* out);
void destroyTarnSLAM(void* tracker);
