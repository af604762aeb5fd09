// The start-up registration lists.  Each list registers its types in a fixed
// order, which decides the order of children under a base and of the reserved
// pool keys.  A class is registered in its list's place when it is built;
// comments mark where the registrations of classes still to come go.

#include "foundation/Math/Color.h"
#include "foundation/Math/Rect.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/AssetModule/AsyncLoader.h"
#include "scene_engine/Runtime/Engine/AssetModule/Meta.h"
#include "scene_engine/Runtime/Engine/Foundation/DynamicBitset.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Plane.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Ray.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/EngineEnums.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/MemoryView.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/PrimitiveRtti.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ProxyPrimitive.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Value.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/Script.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/AppInfo.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BehaviorComponent.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinEffectConfig.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinObject.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Material.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/MaterialPropertyBlock.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/MaterialSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/XShader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Pass.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/PropertySheet.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/RenderState.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Shader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Uniform.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/Buffer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/StructData.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/DeviceTextureManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Viewer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Geometry/BuiltinGeometry.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"
#include "scene_engine/Runtime/Engine/2DModule/ImageAtlas.h"
#include "scene_engine/Runtime/Engine/2DModule/Sprite2DRenderer.h"
#include "scene_engine/Runtime/Engine/3DModule/MeshRenderer.h"
#include "scene_engine/Runtime/Engine/3DModule/SeqMesh.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EventCenter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EventSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Camera.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/LookAt.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EffectNode.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/NodeExclusion.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Prefab.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/PrefabLoader.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/TweenSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/ScriptComponent.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/ScriptSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture3D.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureArrayCube.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/DrawTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/FacesTexture2D.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTarget.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/SceneOutputRT.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/ScreenRenderTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/TransformSystem.h"

namespace LustrinEngine {

// The object model, scene core, render framework, script host, assets and
// animation, 3D, particles and text classes, their enumerations and every
// primitive type.
void initAllRttis() {
    InitRTTIOnStart<Object, Object>();
    InitRTTIOnStart<Scene, Object>();
    // Material ... PngMeta
    InitRTTIOnStart<AppInfo, Object>();
    InitRTTIOnStart<BuiltinEffectConfig, Object>();
    InitRTTIOnStart<BuiltinObject, Object>();
    InitRTTIOnStart<SharedDeviceTexture, Object>();
    InitRTTIOnStart<Viewer, Object>();
    InitRTTIOnStart<System, Object>();
    InitRTTIOnStart<Script, Object>();
    InitRTTIOnStart<ScriptMethodInfo, Object>();
    InitRTTIOnStart<LuaScript, Script>();
    // MaterialSystem, TweenSystem
    InitRTTIOnStart<ScriptSystem, System>();
    InitRTTIOnStart<BehaviorSystem, System>();
    InitRTTIOnStart<RenderSystem, System>();
    InitRTTIOnStart<EventSystem, System>();
    InitRTTIOnStart<TransformSystem, System>();
    // UserEventHandleSystem ... SkinMeshRenderer
    InitRTTIOnStart<VertexAttribDesc, Object>();
    InitRTTIOnStart<LayoutBufferDesc, Object>();
    InitRTTIOnStart<Mesh, Object>();
    InitRTTIOnStart<SubMesh, Object>();
    InitRTTIOnStart<SeqMesh, Object>();
    InitRTTIOnStart<ImageFrame, Object>();
    InitRTTIOnStart<ImageAtlasBase, Object>();
    InitRTTIOnStart<ImageAtlas, ImageAtlasBase>();
    InitRTTIOnStart<ImageCubeAtlas, ImageAtlasBase>();
    InitRTTIOnStart<TextureFrame, Object>();
    InitRTTIOnStart<TextureAtlas, Object>();
    InitRTTIOnStart<GeometryMesh, Mesh>();
    InitRTTIOnStart<MeshQuad, GeometryMesh>();
    InitRTTIOnStart<MeshRectangle, GeometryMesh>();
    InitRTTIOnStart<Quad, Object>();
    InitRTTIOnStart<Rectangle, Object>();
    // ...
    InitRTTIOnStart<Buffer, Object>();
    InitRTTIOnStart<UniformBuffer, Buffer>();
    InitRTTIOnStart<StorageBuffer, Buffer>();
    InitRTTIOnStart<IndexBuffer, Buffer>();
    InitRTTIOnStart<VertexBuffer, Buffer>();
    // ... LTGComputeEntity
    InitRTTIOnStart<LookAt, Component>();
    InitRTTIOnStart<Camera, Component>();
    InitRTTIOnStart<LookAtSystem, System>();
    // Touch ... Skin
    InitRTTIOnStart<FrameContext, Object>();
    InitRTTIOnStart<RenderContext, Object>();
    InitRTTIOnStart<Entity, Object>();
    InitRTTIOnStart<Event, Object>();
    InitRTTIOnStart<Image, Object>();
    InitRTTIOnStart<Texture, Object>();
    InitRTTIOnStart<Texture2D, Texture>();
    InitRTTIOnStart<Texture2DArray, Texture>();
    InitRTTIOnStart<TextureCube, Texture>();
    InitRTTIOnStart<Texture3D, Texture>();
    InitRTTIOnStart<DrawTexture, Texture>();
    InitRTTIOnStart<FacesTexture2D, Texture2D>();
    InitRTTIOnStart<RenderTexture, Texture>();
    InitRTTIOnStart<SceneOutputRT, RenderTexture>();
    InitRTTIOnStart<ScreenRenderTexture, RenderTexture>();
    // Render states, shaders, uniforms, sheets, passes, shader assets and materials.
    InitRTTIOnStart<ViewportState, Object>();
    InitRTTIOnStart<ScissorState, Object>();
    InitRTTIOnStart<RasterizationState, Object>();
    InitRTTIOnStart<MultisampleState, Object>();
    InitRTTIOnStart<StencilOpState, Object>();
    InitRTTIOnStart<DepthStencilState, Object>();
    InitRTTIOnStart<ColorBlendAttachmentState, Object>();
    InitRTTIOnStart<ColorBlendState, Object>();
    InitRTTIOnStart<RenderState, Object>();
    InitRTTIOnStart<Shader, Object>();
    InitRTTIOnStart<PropertySheet, Object>();
    InitRTTIOnStart<MaterialPropertyBlock, Object>();
    InitRTTIOnStart<KeywordProgramProfile, Object>();
    InitRTTIOnStart<ShaderSnippet, Object>();
    InitRTTIOnStart<Pass, Object>();
    InitRTTIOnStart<XShader, Object>();
    InitRTTIOnStart<Material, Object>();
    InitRTTIOnStart<MaterialArray, Object>();
    InitRTTIOnStart<MaterialSystem, System>();
    InitRTTIOnStart<Uniform, Object>();
    InitRTTIOnStart<UniformReal, Uniform>();
    InitRTTIOnStart<UniformVec2, Uniform>();
    InitRTTIOnStart<UniformVec3, Uniform>();
    InitRTTIOnStart<UniformVec4, Uniform>();
    InitRTTIOnStart<UniformMat3, Uniform>();
    InitRTTIOnStart<UniformMat4, Uniform>();
    InitRTTIOnStart<UniformRealArray, Uniform>();
    InitRTTIOnStart<UniformVec2Array, Uniform>();
    InitRTTIOnStart<UniformVec3Array, Uniform>();
    InitRTTIOnStart<UniformVec4Array, Uniform>();
    InitRTTIOnStart<UniformSampler, Uniform>();
    InitRTTIOnStart<UniformAutoBinding, Uniform>();
    InitRTTIOnStart<RenderTarget, Object>();
    InitRTTIOnStart<BufferRenderTarget, RenderTarget>();
    InitRTTIOnStart<TextureRenderTarget, RenderTarget>();
    InitRTTIOnStart<ImageProvider, Object>();
    InitRTTIOnStart<CubeImageProvider, ImageProvider>();
    InitRTTIOnStart<CubeCrossImageProvider, ImageProvider>();
    InitRTTIOnStart<LatLongImageProvider, ImageProvider>();
    InitRTTIOnStart<Texture3DProvider, Object>();
    InitRTTIOnStart<FlipbookProvider, Texture3DProvider>();
    InitRTTIOnStart<VFProvider, Texture3DProvider>();
    // RenderTarget ...
    InitRTTIOnStart<StructData, Object>();
    InitRTTIOnStart<BehaviorComponent, Component>();
    InitRTTIOnStart<ScriptComponent, BehaviorComponent>();
    InitRTTIOnStart<TableComponent, Component>();
    InitRTTIOnStart<TweenSystem, System>();
    InitRTTIOnStart<UserEventHandleSystem, System>();
    InitRTTIOnStart<ProxyBase, Object>();
    InitRTTIOnStart<ProxyVector2f, ProxyBase>();
    InitRTTIOnStart<ProxyVector3f, ProxyBase>();
    InitRTTIOnStart<ProxyVector4f, ProxyBase>();
    InitRTTIOnStart<ProxyQuaternionf, ProxyBase>();
    InitRTTIOnStart<ProxyColor, ProxyBase>();
    InitRTTIOnStart<ProxyRect, ProxyBase>();
    InitRTTIOnStart<ProxyMatrix3x3f, ProxyBase>();
    InitRTTIOnStart<ProxyMatrix4x4f, ProxyBase>();
    // Camera
    InitRTTIOnStart<Component, Object>();
    // Renderer, RenderObject
    InitRTTIOnStart<Transform, Component>();
    // Pass ... PoseTracker, SlamHandler
    InitRTTIOnStart<AssetManager, Object>();
    InitRTTIOnStart<AsyncLoadHandle, Object>();
    InitRTTIOnStart<Meta, Object>();
    InitRTTIOnStart<PngMeta, Meta>();
    // Model, ModelNode
    InitRTTIOnStart<MemoryView, Object>();
    InitRTTIOnStart<EffectNode, Component>();
    InitRTTIOnStart<EffectNodeExclusion, Component>();
    InitRTTIOnStart<NodeExclusionSystem, System>();
    InitRTTIOnStart<EffectNodeSystem, System>();
    // ... ShadowMapSystem
    InitRTTIOnStart<RendererSystem, System>();
    InitRTTIOnStart<Renderer, Component>();
    InitRTTIOnStart<MeshRenderer, Renderer>();
    InitRTTIOnStart<SeqMeshRenderer, Renderer>();
    InitRTTIOnStart<Sprite2DRenderer, Renderer>();
    InitRTTIOnStart<MeshRendererSystem, RendererSystem>();
    InitRTTIOnStart<SeqMeshRendererSystem, RendererSystem>();
    InitRTTIOnStart<Sprite2DRendererSystem, RendererSystem>();
    // RenderState ... MaterialPropertyBlock
    InitRTTIOnStart<ScriptManager, Object>();
    InitRTTIOnStart<LuaManager, ScriptManager>();
    InitRTTIOnStart<EventCenter, Object>();
    // ... the geometry records, the particle classes
    InitRTTIOnStart<Value, Object>();
    InitRTTIOnStart<ValueFixed, Value>();
    InitRTTIOnStart<ValueRandom, Value>();
    InitRTTIOnStart<ValueCurved, Value>();
    InitRTTIOnStart<ValueOscillate, Value>();
    // ... AudioClip
    InitRTTIOnStart<Prefab, Object>();
    InitRTTIOnStart<PrefabInstanceConfig, Object>();
    InitRTTIOnStart<PrefabInstance, Object>();
    InitRTTIOnStart<PrefabOverride, Object>();
    InitRTTIOnStart<ComponentOverride, PrefabOverride>();
    InitRTTIOnStart<EntityOverride, PrefabOverride>();
    InitRTTIOnStart<PrefabInstanceOverride, PrefabOverride>();
    InitRTTIOnStart<PrefabLoader, Object>();
    InitRTTIOnStart<PrefabManager, Object>();
    InitRTTIOnStart<PrefabOverrideType, PrefabOverrideType>();
    InitRTTIOnStart<ComponentOverrideType, ComponentOverrideType>();
    InitRTTIOnStart<EntityOverrideType, EntityOverrideType>();
    InitRTTIOnStart<LTGPrefabStatus, LTGPrefabStatus>();
    // ... VertexAttribType
    InitRTTIOnStart<LTGVertexAttribType, LTGVertexAttribType>();
    InitRTTIOnStart<LTGPrimitive, LTGPrimitive>();
    InitRTTIOnStart<LTGRotateType, LTGRotateType>();
    InitRTTIOnStart<LTGStretchMode, LTGStretchMode>();
    InitRTTIOnStart<LTGPixelFormat, LTGPixelFormat>();
    InitRTTIOnStart<LTGDataType, LTGDataType>();
    InitRTTIOnStart<LTGTextureType, LTGTextureType>();
    InitRTTIOnStart<LTGWrapMode, LTGWrapMode>();
    InitRTTIOnStart<LTGFilterMode, LTGFilterMode>();
    InitRTTIOnStart<LTGFilterMipmapMode, LTGFilterMipmapMode>();
    InitRTTIOnStart<LTGCubeMapTexType, LTGCubeMapTexType>();
    InitRTTIOnStart<AsyncLoadState, AsyncLoadState>();
    // ... CameraEvent
    InitRTTIOnStart<LTGPolygonMode, LTGPolygonMode>();
    InitRTTIOnStart<LTGFrontFace, LTGFrontFace>();
    InitRTTIOnStart<LTGCullFace, LTGCullFace>();
    InitRTTIOnStart<LTGSampleCountFlagBits, LTGSampleCountFlagBits>();
    InitRTTIOnStart<LTGCompareOp, LTGCompareOp>();
    InitRTTIOnStart<LTGStencilOp, LTGStencilOp>();
    InitRTTIOnStart<LTGBlendOp, LTGBlendOp>();
    InitRTTIOnStart<LTGBlendFactor, LTGBlendFactor>();
    InitRTTIOnStart<LTGColorMask, LTGColorMask>();
    InitRTTIOnStart<LTGLogicOp, LTGLogicOp>();
    InitRTTIOnStart<LTGShaderType, LTGShaderType>();
    InitRTTIOnStart<LTGUniformType, LTGUniformType>();
    InitRTTIOnStart<LTGUniformBinding, LTGUniformBinding>();
    InitRTTIOnStart<LTGPassType, LTGPassType>();
    InitRTTIOnStart<LTGLightMode, LTGLightMode>();
    InitRTTIOnStart<LTGInternalFormat, LTGInternalFormat>();
    InitRTTIOnStart<LTGBuiltInTextureType, LTGBuiltInTextureType>();
    InitRTTIOnStart<LTGCameraClearType, LTGCameraClearType>();
    InitRTTIOnStart<LTGCameraType, LTGCameraType>();
    InitRTTIOnStart<LTGCameraEvent, LTGCameraEvent>();
    InitRTTIOnStart<LTGMSAAMode, LTGMSAAMode>();
    // LightMode, LightRenderMode
    InitRTTIOnStart<LTGLookAtMode, LTGLookAtMode>();
    InitRTTIOnStart<LTGLookAtDirection, LTGLookAtDirection>();
    InitRTTIOnStart<LTGLookAtWorldUp, LTGLookAtWorldUp>();
    // AnimatorCullingMode ... SeqAssetType
    InitRTTIOnStart<LTGListenerType, LTGListenerType>();
    InitRTTIOnStart<LTGEventType, LTGEventType>();
    InitRTTIOnStart<LTGSensorEventType, LTGSensorEventType>();
    InitRTTIOnStart<LTGEventPriority, LTGEventPriority>();
    InitRTTIOnStart<LTGPortValueType, LTGPortValueType>();
    InitRTTIOnStart<LTGRenderTextureAttachment, LTGRenderTextureAttachment>();
    // ... ColorOperation
    InitRTTIOnStart<LTGValueCurvedInterpolationType, LTGValueCurvedInterpolationType>();
    InitRTTIOnStart<LTGValueOscillationType, LTGValueOscillationType>();
    // ... ParticleQuatRendererOrientationType ... StretchMode
    InitRTTIOnStart<LTGCollisionEventType, LTGCollisionEventType>();
    // ... ContextType
    InitRTTIOnStart<long long, long long>();                          // Int64
    InitRTTIOnStart<bool, bool>();                                    // Bool
    InitRTTIOnStart<double, double>();                                // Double
    InitRTTIOnStart<std::string, std::string>();                      // String
    InitRTTIOnStart<Vector, Vector>();
    InitRTTIOnStart<Map, Map>();
    InitRTTIOnStart<Vector2f, Vector2f>();
    InitRTTIOnStart<Vector3f, Vector3f>();
    InitRTTIOnStart<Vector4f, Vector4f>();
    InitRTTIOnStart<Quaternionf, Quaternionf>();
    InitRTTIOnStart<Rect, Rect>();
    InitRTTIOnStart<Color, Color>();
    InitRTTIOnStart<Plane, Plane>();
    InitRTTIOnStart<Matrix3x3f, Matrix3x3f>();
    InitRTTIOnStart<Matrix4x4f, Matrix4x4f>();
    InitRTTIOnStart<DynamicBitset, DynamicBitset>();
    InitRTTIOnStart<AABB, AABB>();
    InitRTTIOnStart<Ray, Ray>();
    InitRTTIOnStart<PrimitiveVector<signed char>, PrimitiveVector<signed char>>();        // Int8Vector
    InitRTTIOnStart<PrimitiveVector<short>, PrimitiveVector<short>>();                    // Int16Vector
    InitRTTIOnStart<PrimitiveVector<int>, PrimitiveVector<int>>();                        // Int32Vector
    InitRTTIOnStart<PrimitiveVector<long long>, PrimitiveVector<long long>>();            // Int64Vector
    InitRTTIOnStart<PrimitiveVector<unsigned char>, PrimitiveVector<unsigned char>>();    // UInt8Vector
    InitRTTIOnStart<PrimitiveVector<unsigned short>, PrimitiveVector<unsigned short>>();  // UInt16Vector
    InitRTTIOnStart<PrimitiveVector<unsigned int>, PrimitiveVector<unsigned int>>();      // UInt32Vector
    InitRTTIOnStart<PrimitiveVector<std::string>, PrimitiveVector<std::string>>();        // StringVector
    InitRTTIOnStart<PrimitiveVector<float>, PrimitiveVector<float>>();                    // FloatVector
    InitRTTIOnStart<PrimitiveVector<double>, PrimitiveVector<double>>();                  // DoubleVector
    InitRTTIOnStart<PrimitiveVector<Vector2f>, PrimitiveVector<Vector2f>>();              // Vec2Vector
    InitRTTIOnStart<PrimitiveVector<Vector3f>, PrimitiveVector<Vector3f>>();              // Vec3Vector
    InitRTTIOnStart<PrimitiveVector<Vector4f>, PrimitiveVector<Vector4f>>();              // Vec4Vector
    InitRTTIOnStart<PrimitiveVector<Quaternionf>, PrimitiveVector<Quaternionf>>();        // QuatVector
    InitRTTIOnStart<PrimitiveVector<Matrix3x3f>, PrimitiveVector<Matrix3x3f>>();          // Mat3Vector
    InitRTTIOnStart<PrimitiveVector<Matrix4x4f>, PrimitiveVector<Matrix4x4f>>();          // Mat4Vector
    InitRTTIOnStart<LocalRef, LocalRef>();
    InitRTTIOnStart<ExternalRef, ExternalRef>();
    InitRTTIOnStart<LTGExclusiveType, LTGExclusiveType>();
    // ... InputListener
    InitRTTIOnStart<LTGTouchPhase, LTGTouchPhase>();
    InitRTTIOnStart<LTGGestureType, LTGGestureType>();
    InitRTTIOnStart<LTGCameraPosition, LTGCameraPosition>();
    InitRTTIOnStart<LTGDeviceOrientation, LTGDeviceOrientation>();
    InitRTTIOnStart<LTGTouchType, LTGTouchType>();
    InitRTTIOnStart<LTGGestureEvent, LTGGestureEvent>();
    InitRTTIOnStart<LTGTouchSampleType, LTGTouchSampleType>();
    // ... TrackingMode ... TypeSettingKind
    InitRTTIOnStart<LTGViewerEventType, LTGViewerEventType>();
    InitRTTIOnStart<LTGTouchEventType, LTGTouchEventType>();
    // ... SensorDataSpace, SensorType
}

// Generated engine registrations: physics, VFX, image providers, asynchronous
// loading, sequence meshes, geometry options, value generators, animation.
void initAllMocGenRttis() {
    // PhysicsDriverStatus ... MeshUVType
    InitRTTIOnStart<FloatValue, Object>();
    InitRTTIOnStart<FloatValueCurved, FloatValue>();
    InitRTTIOnStart<FloatValueFixed, FloatValue>();
    InitRTTIOnStart<FloatValueRandom, FloatValue>();
    InitRTTIOnStart<Vec2Value, Object>();
    InitRTTIOnStart<Vec2ValueCurved, Vec2Value>();
    InitRTTIOnStart<Vec4Value, Object>();
    InitRTTIOnStart<Vec4ValueCurved, Vec4Value>();
    InitRTTIOnStart<Vec4ValueFixed, Vec4Value>();
    InitRTTIOnStart<LTGValueCurveInterpolationType, LTGValueCurveInterpolationType>();
    // KeywordProgramProfile ... ExternalTargetItem
}

}  // namespace LustrinEngine
