#pragma once
// The engine's event, input, render-state and camera enumerations that
// scripts and files name by text.  The render-state types are the graphics
// device's own; this header declares the rest and the lookups of all their
// reflection records.

#include <cstdint>

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"

namespace LustrinEngine {

class RTTI;

enum class LTGEventSource : int32_t {};
enum class LTGViewerEventType : int32_t {};
enum class LTGTouchEventType : int32_t { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
enum class LTGAttachmentTarget : int32_t {};
enum class LTGPortValueType : int32_t { NONE = 0, PERCENT = 1, PIXEL = 2 };
enum class LTGRenderTextureAttachment : int32_t {
    NONE = 0,
    DEPTH = 1,
    DEPTH_STENCIL = 2,
    DEPTH16 = 3,
    DEPTH24 = 4,
    DEPTH24_STENCIL8 = 5,
    STENCIL8 = 6,
};
// Bits: colour 1, depth 2, stencil 4.
enum class LTGCameraClearType : int32_t {
    COLOR_DEPTH = 3,
    COLOR = 1,
    DEPTH = 2,
    DEPTH_STENCIL = 6,
    COLOR_DEPTH_STENCIL = 7,
    DONT = 5,
};
enum class LTGSampleCountFlagBits : int32_t {
    BIT_1 = 1,
    BIT_2 = 2,
    BIT_4 = 4,
    BIT_8 = 8,
    BIT_16 = 16,
    BIT_32 = 32,
    BIT_64 = 64,
    BITS_MAX = 0x7FFFFFFF,
};
enum class LTGLogicOp : int32_t {
    CLEAR = 0,
    AND = 1,
    AND_REVERSE = 2,
    COPY = 3,
    AND_INVERTED = 4,
    NO_OP = 5,
    XOR = 6,
    OR = 7,
    NOR = 8,
    EQUIVALENT = 9,
    INVERT = 10,
    OR_REVERSE = 11,
    COPY_INVERTED = 12,
    OR_INVERTED = 13,
    NAND = 14,
    SET = 15,
    MAX_ENUM = 0x7FFFFFFF,
};
enum class LTGExclusiveType : int32_t { ALL = 0, ONLY_EXCLUDED = 1 };
enum class LTGTouchPhase : int32_t { BEGIN = 0, MOVE = 1, END = 2, CANCEL = 3 };
enum class LTGGestureType : int32_t { CLICK = 1, PAN = 2, SCALE = 3, ROTATE = 4 };
enum class LTGCameraPosition : int32_t { FRONT = 0, BACK = 1 };
// Degrees.
enum class LTGDeviceOrientation : int32_t {
    PORTRAIT = 0,
    LANDSCAPE_LEFT = 90,
    PORTRAIT_UPSIDE_DOWN = 180,
    LANDSCAPE_RIGHT = 270,
};
enum class LTGEventType : int32_t {
    TOUCH = 1,
    VIEWER = 2,
    CLICK = 3,
    PAN = 4,
    ROTATION = 5,
    SCALE = 6,
    KEYBOARD = 7,
    MOUSE = 8,
    SENSOR = 9,
    TRACKER = 10,
    TOUCH_DEPRECATED = 13,
    TOUCH_MANIPULATE = 14,
    AR_ANCHOR = 18,
    COLLISION3D = 12,
    TOUCH_UI = 15,
    GEOMETRY = 17,
};
enum class LTGTouchType : int32_t {
    TOUCH_BEGAN = 0,
    TOUCH_MOVED = 1,
    TOUCH_STATIONARY = 2,
    TOUCH_ENDED = 3,
    TOUCH_CANCELED = 4,
};
enum class LTGGestureEvent : int32_t {
    GESTURE_TAP = 0,
    GESTURE_SWIPE = 1,
    GESTURE_PINCH = 2,
    GESTURE_LONG_TAP = 3,
    GESTURE_DRAG = 4,
    GESTURE_DROP = 5,
    GESTURE_DOUBLE_CLICK = 6,
    ANY_SUPPORTED = -1,
};
enum class LTGTouchSampleType : int32_t { TOUCH_SAMPLE_ALL = 0, TOUCH_SAMPLE_NEAREST = 1, TOUCH_SAMPLE_UNIFORM = 2 };
enum class LTGEventPriority : int32_t { LOW = 0, NORMAL = 1, HIGH = 2 };
enum class LTGSensorEventType : int32_t { GYRO = 0 };
enum class LTGCollisionEventType : int32_t { BEGIN_COLLISION = 0, END_COLLISION = 1, PRE_SOLVE = 2, POST_SOLVE = 3 };

RTTI* _RTTIOf(const LTGEventSource*);
RTTI* _RTTIOf(const LTGViewerEventType*);
RTTI* _RTTIOf(const LTGTouchEventType*);
RTTI* _RTTIOf(const LTGAttachmentTarget*);
RTTI* _RTTIOf(const LTGPortValueType*);
RTTI* _RTTIOf(const LTGRenderTextureAttachment*);
RTTI* _RTTIOf(const LTGCameraClearType*);
RTTI* _RTTIOf(const LTGPolygonMode*);
RTTI* _RTTIOf(const LTGFrontFace*);
RTTI* _RTTIOf(const LTGCullFace*);
RTTI* _RTTIOf(const LTGSampleCountFlagBits*);
RTTI* _RTTIOf(const LTGCompareOp*);
RTTI* _RTTIOf(const LTGStencilOp*);
RTTI* _RTTIOf(const LTGBlendOp*);
RTTI* _RTTIOf(const LTGBlendFactor*);
RTTI* _RTTIOf(const LTGColorMask*);
RTTI* _RTTIOf(const LTGLogicOp*);
RTTI* _RTTIOf(const LTGExclusiveType*);
RTTI* _RTTIOf(const LTGTouchPhase*);
RTTI* _RTTIOf(const LTGGestureType*);
RTTI* _RTTIOf(const LTGCameraPosition*);
RTTI* _RTTIOf(const LTGDeviceOrientation*);
RTTI* _RTTIOf(const LTGEventType*);
RTTI* _RTTIOf(const LTGTouchType*);
RTTI* _RTTIOf(const LTGGestureEvent*);
RTTI* _RTTIOf(const LTGTouchSampleType*);
RTTI* _RTTIOf(const LTGEventPriority*);
RTTI* _RTTIOf(const LTGSensorEventType*);
RTTI* _RTTIOf(const LTGCollisionEventType*);
RTTI* _RTTIOf(const LTGMSAAMode*);

}  // namespace LustrinEngine
