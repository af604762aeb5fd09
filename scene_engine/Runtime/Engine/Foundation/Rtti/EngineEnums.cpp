#include "scene_engine/Runtime/Engine/Foundation/Rtti/EngineEnums.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

namespace {
constexpr int kMaxEnum = 0x7FFFFFFF;
}

// Names in registration order: a value keeps the first name registered for it.
LTG_ENUM_RTTI(EventSource, LTGEventSource, "EventSource", "LTGEventSource", )
LTG_ENUM_RTTI(ViewerEventType, LTGViewerEventType, "ViewerEventType", "LTGViewerEventType", )
LTG_ENUM_RTTI(TouchEventType, LTGTouchEventType, "TouchEventType", "LTGTouchEventType",
              addEnum("BEGAN", 0); addEnum("MOVED", 1); addEnum("ENDED", 2); addEnum("CANCELED", 3);)
LTG_ENUM_RTTI(AttachmentTarget, LTGAttachmentTarget, "AttachmentTarget", "LTGAttachmentTarget", )
LTG_ENUM_RTTI(PortValueType, LTGPortValueType, "PortValueType", "LTGPortValueType",
              addEnum("NONE", 0); addEnum("PERCENT", 1); addEnum("PIXEL", 2);)
LTG_ENUM_RTTI(RenderTextureAttachment, LTGRenderTextureAttachment, "RenderTextureAttachment",
              "LTGRenderTextureAttachment", addEnum("NONE", 0); addEnum("DEPTH", 1); addEnum("DEPTH_STENCIL", 2);
              addEnum("DEPTH16", 3); addEnum("DEPTH24", 4); addEnum("DEPTH24_STENCIL8", 5); addEnum("STENCIL8", 6);)
LTG_ENUM_RTTI(CameraClearType, LTGCameraClearType, "CameraClearType", "LTGCameraClearType",
              addEnum("COLOR_DEPTH", 3); addEnum("COLOR", 1); addEnum("DEPTH", 2); addEnum("DEPTH_STENCIL", 6);
              addEnum("COLOR_DEPTH_STENCIL", 7); addEnum("DONT", 5);)
LTG_ENUM_RTTI(PolygonMode, LTGPolygonMode, "PolygonMode", "LTGPolygonMode",
              addEnum("FILL", 0); addEnum("LINE", 1); addEnum("POINT", 2);)
LTG_ENUM_RTTI(FrontFace, LTGFrontFace, "FrontFace", "LTGFrontFace",
              addEnum("COUNTER_CLOCKWISE", 0); addEnum("CLOCKWISE", 1);)
LTG_ENUM_RTTI(CullFace, LTGCullFace, "CullFace", "LTGCullFace",
              addEnum("NONE", 0); addEnum("FRONT", 1); addEnum("BACK", 2); addEnum("FRONT_AND_BACK", 3);)
LTG_ENUM_RTTI(SampleCountFlagBits, LTGSampleCountFlagBits, "SampleCountFlagBits", "LTGSampleCountFlagBits",
              addEnum("BIT_1", 1); addEnum("BIT_2", 2); addEnum("BIT_4", 4); addEnum("BIT_8", 8);
              addEnum("BIT_16", 16); addEnum("BIT_32", 32); addEnum("BIT_64", 64); addEnum("BITS_MAX", kMaxEnum);)
LTG_ENUM_RTTI(CompareOp, LTGCompareOp, "CompareOp", "LTGCompareOp",
              addEnum("NEVER", 0); addEnum("LESS", 1); addEnum("EQUAL", 2); addEnum("LESS_OR_EQUAL", 3);
              addEnum("GREATER", 4); addEnum("NOT_EQUAL", 5); addEnum("GREATER_OR_EQUAL", 6); addEnum("ALWAYS", 7);
              addEnum("MAX_ENUM", kMaxEnum);)
LTG_ENUM_RTTI(StencilOp, LTGStencilOp, "StencilOp", "LTGStencilOp",
              addEnum("KEEP", 0); addEnum("ZERO", 1); addEnum("REPLACE", 2); addEnum("INCREMENT_AND_CLAMP", 3);
              addEnum("DECREMENT_AND_CLAMP", 4); addEnum("INVERT", 5); addEnum("INCREMENT_AND_WRAP", 6);
              addEnum("DECREMENT_AND_WRAP", 7); addEnum("MAX_ENUM", kMaxEnum);)
LTG_ENUM_RTTI(BlendOp, LTGBlendOp, "BlendOp", "LTGBlendOp",
              addEnum("ADD", 0); addEnum("SUB", 1); addEnum("REVSUB", 2); addEnum("MIN", 3); addEnum("MAX", 4);)
LTG_ENUM_RTTI(BlendFactor, LTGBlendFactor, "BlendFactor", "LTGBlendFactor",
              addEnum("ZERO", 0); addEnum("ONE", 1); addEnum("SRC_COLOR", 2); addEnum("ONE_MINUS_SRC_COLOR", 3);
              addEnum("DST_COLOR", 4); addEnum("ONE_MINUS_DST_COLOR", 5); addEnum("SRC_ALPHA", 6);
              addEnum("ONE_MINUS_SRC_ALPHA", 7); addEnum("DST_ALPHA", 8); addEnum("ONE_MINUS_DST_ALPHA", 9);)
LTG_ENUM_RTTI(ColorMask, LTGColorMask, "ColorMask", "LTGColorMask",
              addEnum("R", 1); addEnum("G", 2); addEnum("B", 4); addEnum("A", 8);)
LTG_ENUM_RTTI(LogicOp, LTGLogicOp, "LogicOp", "LTGLogicOp",
              addEnum("CLEAR", 0); addEnum("AND", 1); addEnum("AND_REVERSE", 2); addEnum("COPY", 3);
              addEnum("AND_INVERTED", 4); addEnum("NO_OP", 5); addEnum("XOR", 6); addEnum("OR", 7);
              addEnum("NOR", 8); addEnum("EQUIVALENT", 9); addEnum("INVERT", 10); addEnum("OR_REVERSE", 11);
              addEnum("COPY_INVERTED", 12); addEnum("OR_INVERTED", 13); addEnum("NAND", 14); addEnum("SET", 15);
              addEnum("MAX_ENUM", kMaxEnum);)
LTG_ENUM_RTTI(ExclusiveType, LTGExclusiveType, "ExclusiveType", "LTGExclusiveType",
              addEnum("ALL", 0); addEnum("ONLY_EXCLUDED", 1);)
LTG_ENUM_RTTI(TouchPhase, LTGTouchPhase, "TouchPhase", "LTGTouchPhase",
              addEnum("BEGIN", 0); addEnum("MOVE", 1); addEnum("END", 2); addEnum("CANCEL", 3);)
LTG_ENUM_RTTI(GestureType, LTGGestureType, "GestureType", "LTGGestureType",
              addEnum("CLICK", 1); addEnum("PAN", 2); addEnum("SCALE", 3); addEnum("ROTATE", 4);)
LTG_ENUM_RTTI(CameraPosition, LTGCameraPosition, "CameraPosition", "LTGCameraPosition",
              addEnum("FRONT", 0); addEnum("BACK", 1);)
LTG_ENUM_RTTI(DeviceOrientation, LTGDeviceOrientation, "DeviceOrientation", "LTGDeviceOrientation",
              addEnum("PORTRAIT", 0); addEnum("LANDSCAPE_LEFT", 90); addEnum("PORTRAIT_UPSIDE_DOWN", 180);
              addEnum("LANDSCAPE_RIGHT", 270);)
LTG_ENUM_RTTI(EventType, LTGEventType, "EventType", "LTGEventType",
              addEnum("TOUCH", 1); addEnum("VIEWER", 2); addEnum("CLICK", 3); addEnum("PAN", 4);
              addEnum("ROTATION", 5); addEnum("SCALE", 6); addEnum("KEYBOARD", 7); addEnum("MOUSE", 8);
              addEnum("SENSOR", 9); addEnum("TRACKER", 10); addEnum("TOUCH_DEPRECATED", 13);
              addEnum("TOUCH_MANIPULATE", 14); addEnum("AR_ANCHOR", 18); addEnum("COLLISION3D", 12);
              addEnum("TOUCH_UI", 15); addEnum("GEOMETRY", 17);)
LTG_ENUM_RTTI(TouchType, LTGTouchType, "TouchType", "LTGTouchType",
              addEnum("TOUCH_BEGAN", 0); addEnum("TOUCH_MOVED", 1); addEnum("TOUCH_STATIONARY", 2);
              addEnum("TOUCH_ENDED", 3); addEnum("TOUCH_CANCELED", 4);)
LTG_ENUM_RTTI(GestureEvent, LTGGestureEvent, "GestureEvent", "LTGGestureEvent",
              addEnum("GESTURE_TAP", 0); addEnum("GESTURE_SWIPE", 1); addEnum("GESTURE_PINCH", 2);
              addEnum("GESTURE_LONG_TAP", 3); addEnum("GESTURE_DRAG", 4); addEnum("GESTURE_DROP", 5);
              addEnum("GESTURE_DOUBLE_CLICK", 6); addEnum("ANY_SUPPORTED", -1);)
LTG_ENUM_RTTI(TouchSampleType, LTGTouchSampleType, "TouchSampleType", "LTGTouchSampleType",
              addEnum("TOUCH_SAMPLE_ALL", 0); addEnum("TOUCH_SAMPLE_NEAREST", 1);
              addEnum("TOUCH_SAMPLE_UNIFORM", 2);)
LTG_ENUM_RTTI(EventPriority, LTGEventPriority, "EventPriority", "LTGEventPriority",
              addEnum("LOW", 0); addEnum("NORMAL", 1); addEnum("HIGH", 2);)
LTG_ENUM_RTTI(SensorEventType, LTGSensorEventType, "SensorEventType", "LTGSensorEventType", addEnum("GYRO", 0);)
LTG_ENUM_RTTI(CollisionEventType, LTGCollisionEventType, "CollisionEventType", "LTGCollisionEventType",
              addEnum("BEGIN_COLLISION", 0); addEnum("END_COLLISION", 1); addEnum("PRE_SOLVE", 2);
              addEnum("POST_SOLVE", 3);)
LTG_ENUM_RTTI(MSAAMode, LTGMSAAMode, "MSAAMode", "LTGMSAAMode",
              addEnum("NONE", 0); addEnum("_4X", 1); addEnum("_16X", 2); addEnum("MSAA_4X", 1);
              addEnum("MSAA_16X", 2);)

}  // namespace LustrinEngine
