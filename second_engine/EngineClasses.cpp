#include "second_engine/AnimationModule/Component/Action.h"
#include "second_engine/AnimationModule/Component/AnimComponent.h"
#include "second_engine/AnimationModule/Component/DynamicJoint.h"
#include "second_engine/AnimationModule/Component/IKComponents.h"
#include "second_engine/AssetModule/Module/AssetModule.h"
#include "second_engine/BehaviorSystem.h"
#include "second_engine/Camera.h"
#include "second_engine/EventComponent.h"
#include "second_engine/EventSystem.h"
#include "second_engine/ForwardRenderSystem.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/MaterialSystem.h"
#include "second_engine/Foundation3DModule/Component/Background.h"
#include "second_engine/Foundation3DModule/Component/Billboard.h"
#include "second_engine/Foundation3DModule/Component/Brush.h"
#include "second_engine/Foundation3DModule/Component/Light.h"
#include "second_engine/Foundation3DModule/Component/LightSystem.h"
#include "second_engine/Foundation3DModule/Component/Mesh.h"
#include "second_engine/Foundation3DModule/Component/ProceduralMesh.h"
#include "second_engine/Foundation3DModule/Component/RibbonTrail.h"
#include "second_engine/Foundation3DModule/Component/MorphTarget.h"
#include "second_engine/Foundation3DModule/Component/Skin.h"
#include "second_engine/Foundation3DModule/Component/Strand.h"
#include "second_engine/Foundation3DModule/Module/PostEffects/PostEffect.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/text3d/Text3DComponents.h"
#include "second_engine/text3d/Text3DSystem.h"

namespace QuorEngine {

// Every class of the engine is registered here, once, from the registry's
// first use; nothing depends on static initialisation of an unreferenced
// object file.  Further engine classes add their agent to this list.
void registerEngineClasses() {
    QuorRegAgent<AssetModule> assetModule(&AssetModule::currentOrCreate);
    QuorRegAgent<Camera> camera(&createQuorObject<Camera>);
    QuorRegAgent<EventComponent> eventComponent(&createQuorObject<EventComponent>);
    QuorRegAgent<EventSystem> eventSystem(&createQuorObject<EventSystem>);
    QuorRegAgent<BehaviorSystem> behaviorSystem(&createQuorObject<BehaviorSystem>);
    QuorRegAgent<ForwardRenderSystem> forwardRenderSystem(&createQuorObject<ForwardRenderSystem>);
    QuorRegAgent<MaterialComponent> materialComponent(&createQuorObject<MaterialComponent>);
    QuorRegAgent<MaterialSystem> materialSystem(&createQuorObject<MaterialSystem>);
    QuorRegAgent<Mesh> mesh(&createQuorObject<Mesh>);
    QuorRegAgent<MeshSystem> meshSystem(&createQuorObject<MeshSystem>);
    QuorRegAgent<Morpher> morpher(&createQuorObject<Morpher>);
    QuorRegAgent<MeshMorpherSystem> meshMorpherSystem(&createQuorObject<MeshMorpherSystem>);
    QuorRegAgent<Skeleton> skeleton(&createQuorObject<Skeleton>);
    QuorRegAgent<DirectionalLight> directionalLight(&createQuorObject<DirectionalLight>);
    QuorRegAgent<PointLight> pointLight(&createQuorObject<PointLight>);
    QuorRegAgent<SpotLight> spotLight(&createQuorObject<SpotLight>);
    QuorRegAgent<LightSystem> lightSystem(&createQuorObject<LightSystem>);
    QuorRegAgent<ColorBackground> colorBackground(&createQuorObject<ColorBackground>);
    QuorRegAgent<TextureBackground> textureBackground(&createQuorObject<TextureBackground>);
    QuorRegAgent<SkyboxBackground> skyboxBackground(&createQuorObject<SkyboxBackground>);
    QuorRegAgent<BackgroundSystem> backgroundSystem(&createQuorObject<BackgroundSystem>);
    QuorRegAgent<Billboard> billboard(&createQuorObject<Billboard>);
    QuorRegAgent<RibbonTrail> ribbonTrail(&createQuorObject<RibbonTrail>);
    QuorRegAgent<RibbonTrailSystem> ribbonTrailSystem(&createQuorObject<RibbonTrailSystem>);
    QuorRegAgent<Strand> strand(&createQuorObject<Strand>);
    QuorRegAgent<StrandSystem> strandSystem(&createQuorObject<StrandSystem>);
    QuorRegAgent<ProceduralMesh> proceduralMesh(&createQuorObject<ProceduralMesh>);
    QuorRegAgent<ProceduralMeshSystem> proceduralMeshSystem(&createQuorObject<ProceduralMeshSystem>);
    QuorRegAgent<Brush3D> brush3D(&createQuorObject<Brush3D>);
    QuorRegAgent<Brush3DSystem> brush3DSystem(&createQuorObject<Brush3DSystem>);
    QuorRegAgent<Text3DDescriptor> text3DDescriptor(&createQuorObject<Text3DDescriptor>);
    QuorRegAgent<Text3DProperty> text3DProperty(&createQuorObject<Text3DProperty>);
    QuorRegAgent<Text3DParagraph> text3DParagraph(&createQuorObject<Text3DParagraph>);
    QuorRegAgent<Text3DSystem> text3DSystem(&createQuorObject<Text3DSystem>);
    QuorRegAgent<PostEffectHandler> postEffectHandler(&createQuorObject<PostEffectHandler>);
    QuorRegAgent<PostEffectSystem> postEffectSystem(&createQuorObject<PostEffectSystem>);
    QuorRegAgent<ActionEventContainer> actionEventContainer(&createQuorObject<ActionEventContainer>);
    QuorRegAgent<ActionSystem> actionSystem(&createQuorObject<ActionSystem>);
    QuorRegAgent<AnimComponent> animComponent(&createQuorObject<AnimComponent>);
    QuorRegAgent<AnimationSystem> animationSystem(&createQuorObject<AnimationSystem>);
    QuorRegAgent<DynamicJoint> dynamicJoint(&createQuorObject<DynamicJoint>);
    QuorRegAgent<DynamicJointCollider> dynamicJointCollider(&createQuorObject<DynamicJointCollider>);
    QuorRegAgent<FABRIK> fabrik(&createQuorObject<FABRIK>);
    QuorRegAgent<RotationLimitAngle> rotationLimitAngle(&createQuorObject<RotationLimitAngle>);
    QuorRegAgent<RotationLimitHinge> rotationLimitHinge(&createQuorObject<RotationLimitHinge>);
}

}  // namespace QuorEngine
