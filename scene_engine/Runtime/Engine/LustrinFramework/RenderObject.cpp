#include "scene_engine/Runtime/Engine/LustrinFramework/RenderObject.h"

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Camera.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Material.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/Pass.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/RenderState.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RenderQueueSorter.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Renderer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/RendererDeviceManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(RenderObject, Object, "RenderObject", "LustrinEngine::RenderObject", )

namespace {

constexpr int kMeshEvents[] = {1000, 1001};
constexpr int kMaterialEvents[] = {1000, 1001};
constexpr int kPassEvents[] = {1000, 1002, 1001};

}  // namespace

RenderObject::~RenderObject() {
    if (m_entity) {
        if (RendererDevice* d = device()) d->destroyEntity(m_entity);
        m_entity = nullptr;
    }
    stopListening();
}

RendererDevice* RenderObject::device() {
    Quorer* q = Quorer::current();
    RendererDeviceManager* manager = q ? q->getRendererDeviceManager() : nullptr;
    return manager ? manager->getRendererDevice(getRendererType(), 0) : nullptr;
}

RendererType RenderObject::getRendererType() {
    if (m_rendererType == 0) {
        Quorer* q = Quorer::current();
        m_rendererType = q ? int32_t(q->getRendererType()) : 0;
    }
    return RendererType(m_rendererType);
}

void RenderObject::stopListening() {
    if (m_subMesh)
        for (int id : kMeshEvents) m_subMesh->removeListener(id, &RenderObject::meshChangedCallback, this);
    if (m_material)
        for (int id : kMaterialEvents) m_material->removeListener(id, &RenderObject::materialChangedCallback, this);
    if (m_pass)
        for (int id : kPassEvents) m_pass->removeListener(id, &RenderObject::passChangedCallback, this);
    m_subMesh = nullptr;
    m_material = nullptr;
    m_pass = nullptr;
}

void RenderObject::markPropertiesDirty() {
    if (m_material && m_material->getProperties()) m_material->getProperties()->setPropertiesDirty(true);
}

void RenderObject::fill(Renderer* renderer, SubMesh* subMesh, Material* material, Pass* pass) {
    stopListening();
    m_renderer = renderer;
    m_subMesh = subMesh;
    m_material = material;
    m_pass = pass;
    if (m_entity) {
        if (RendererDevice* d = device()) d->destroyEntity(m_entity);
        m_entity = nullptr;
    }
    // The entity is made by the refresh below, or by the first refresh that
    // finds a device when there is none yet.
    m_meshDirty = m_pipelineDirty = false;
    m_renderStateDirty = true;
    if (RendererDevice* d = device()) createEntity(d);
    markPropertiesDirty();
    if (m_subMesh)
        for (int id : kMeshEvents) m_subMesh->addListener(id, &RenderObject::meshChangedCallback, this);
    if (m_material)
        for (int id : kMaterialEvents) m_material->addListener(id, &RenderObject::materialChangedCallback, this);
    if (m_pass)
        for (int id : kPassEvents) m_pass->addListener(id, &RenderObject::passChangedCallback, this);
}

handle_RenderPipeline_t* RenderObject::pipeline() const {
    if (m_explicitPipeline) return m_explicitPipeline;
    return m_material ? m_material->getDevicePipeline(m_passIndex) : nullptr;
}

void RenderObject::createEntity(RendererDevice* d) {
    const GeometryDesc* geometry = m_subMesh ? &m_subMesh->getRenderMesh() : nullptr;
    m_entity = d->createEntity(geometry, pipeline(), SharePtr<PipelineRenderState>(), "RenderObject");
    // The new entity carries the current geometry and pipeline.
    m_meshDirty = m_pipelineDirty = false;
    m_renderStateDirty = true;
}

void RenderObject::createDeviceEntity(Renderer* renderer, SubMesh* subMesh, Material* material, int passIndex,
                                      int materialIndex) {
    m_passIndex = passIndex;
    m_materialIndex = materialIndex;
    m_explicitPipeline = nullptr;
    fill(renderer, subMesh, material, material ? material->getPass(passIndex) : nullptr);
}

void RenderObject::createDefaultDeviceEntity(Renderer* renderer, SubMesh* subMesh, Material* material, Pass* pass,
                                             handle_RenderPipeline_t* pipeline) {
    m_explicitPipeline = pipeline;
    fill(renderer, subMesh, material, pass);
}

void RenderObject::refreshDeviceEntity() {
    RendererDevice* d = device();
    // Without a device the flags stay set, so the device that comes later
    // gets every change made meanwhile.
    if (!d) return;
    if (!m_entity) createEntity(d);
    if (!m_entity) return;
    if (m_meshDirty) {
        if (m_subMesh) d->apply(m_entity, const_cast<GeometryDesc*>(&m_subMesh->getRenderMesh()));
        m_meshDirty = false;
    }
    if (m_pipelineDirty) {
        d->apply(m_entity, pipeline());
        markPropertiesDirty();
        m_pipelineDirty = false;
    }
    if (m_renderStateDirty) {
        RenderState* state = m_pass ? m_pass->getRenderState() : nullptr;
        // Resolved for the target last prepared for: a relative viewport
        // resolved for 0 x 0 would draw into a single pixel.
        SharePtr<PipelineRenderState> resolved =
            state ? state->getPixelSizeState(float(m_targetWidth), float(m_targetHeight))
                  : SharePtr<PipelineRenderState>();
        if (resolved && !resolved->viewport) resolved->dynamic |= PipelineRenderState::kDynamicViewport;
        d->apply(m_entity, resolved.get());
        m_renderStateDirty = false;
    }
}

void RenderObject::prepareRenderData(Camera* camera, RenderTexture* target) {
    if (target && (target->getWidth() != m_targetWidth || target->getHeight() != m_targetHeight)) {
        m_targetWidth = target->getWidth();
        m_targetHeight = target->getHeight();
        m_renderStateDirty = true;
    }
    refreshDeviceEntity();
    m_worldMatrix = m_renderer ? m_renderer->getWorldMatrix(camera) : Matrix4x4f::identity;
    if (m_renderer && m_renderer->isUseCustomProjectMatrix())
        m_projectionMatrix = m_renderer->getCustomProjectMatrix();
    else if (camera)
        m_projectionMatrix = camera->getProjectionMatrix();
    m_worldViewMatrix = camera ? camera->getWorldToCameraMatrix() * m_worldMatrix : m_worldMatrix;
}

void RenderObject::setDepthAndOrder(Camera* camera) {
    if (!camera || !m_renderer) return;
    Quorer* q = Quorer::current();
    const int queue = m_material ? m_material->getRenderQueue() : 0;
    if (q && q->isRenderObjectListSeparationEnabled()) {
        m_sortingOrder = m_renderer->getSortingOrder();
        m_renderQueue = queue;
        RenderQueueSorter* sorter = camera->getRenderQueueSorter(queue);
        if (sorter && sorter->getDepthSortingType() == 2) return;
    } else {
        // Wrap-around like the 32-bit sum it stands for.
        uint32_t order = uint32_t(queue) + uint32_t(m_renderer->getSortingOrder());
        if (m_pass && m_pass->getPassType() == LTGPassType::SHADOW) order -= 10000u;
        m_queueOrder = int32_t(order);
    }
    const Matrix4x4f view = camera->getWorldToCameraMatrix() * m_renderer->getWorldMatrix(camera);
    m_depth = view.MultiplyPoint3(Vector3f(0, 0, 0)).z;
}

void RenderObject::addCameraRT(Camera* camera, RenderTexture* input, RenderTexture* output) {
    m_cameraRTs[camera] = {input, output};
}

std::pair<RenderTexture*, RenderTexture*> RenderObject::getCameraRT(Camera* camera) const {
    auto it = m_cameraRTs.find(camera);
    return it == m_cameraRTs.end() ? std::pair<RenderTexture*, RenderTexture*>(nullptr, nullptr) : it->second;
}

bool RenderObject::isValid() const {
    return m_subMesh && m_material && m_pass && m_renderer && m_subMesh->getIndicesCount() > 0;
}

Matrix4x4f RenderObject::getWorldViewProjectionMatrix() const { return m_projectionMatrix * m_worldViewMatrix; }

Matrix4x4f RenderObject::getTransposeWorldViewMatrix() const {
    Matrix4x4f m = m_worldViewMatrix;
    return m.Transpose();
}

Matrix4x4f RenderObject::getInverseTransposeWorldViewMatrix() const {
    Matrix4x4f m = m_worldViewMatrix;
    m.Invert_Full();
    return m.Transpose();
}

Matrix4x4f RenderObject::getInverseWorldMatrix() const {
    Matrix4x4f m = m_worldMatrix;
    return m.Invert_Full();
}

Matrix4x4f RenderObject::getTransposeInverseWorldMatrix() const {
    Matrix4x4f m = m_worldMatrix;
    m.Invert_Full();
    return m.Transpose();
}

void RenderObject::meshChangedCallback(void* self, void*, int eventId) {
    auto* ro = static_cast<RenderObject*>(self);
    if (!ro) {
        LE_LOGT(LE_LOG_ERROR, LE_GAME_TAG, "RenderObject Mesh Callback With Null Ptr!!");
        return;
    }
    if (eventId == 1000) ro->m_meshDirty = true;
    else if (eventId == 1001) ro->m_subMesh = nullptr;
}

void RenderObject::materialChangedCallback(void* self, void*, int eventId) {
    auto* ro = static_cast<RenderObject*>(self);
    if (!ro) {
        LE_LOGT(LE_LOG_ERROR, LE_GAME_TAG, "RenderObject Material Callback With Null Ptr!!");
        return;
    }
    if (eventId == 1000) {
        ro->m_pipelineDirty = true;
        if (ro->m_renderer) ro->m_renderer->setRenderObjectsDirty(true);
    } else if (eventId == 1001) {
        ro->m_material = nullptr;
    }
}

void RenderObject::passChangedCallback(void* self, void*, int eventId) {
    auto* ro = static_cast<RenderObject*>(self);
    if (!ro) {
        LE_LOGT(LE_LOG_ERROR, LE_GAME_TAG, "RenderObject RenderState Callback With Null Ptr!!");
        return;
    }
    if (eventId == 1000) ro->m_renderStateDirty = true;
    else if (eventId == 1001) ro->m_pipelineDirty = true;
    else if (eventId == 1002) ro->m_pass = nullptr;
}

bool RenderQueueSorter::sort(const RenderObject* a, const RenderObject* b) const {
    const uint32_t diff = uint32_t(a->getSortingOrder()) - uint32_t(b->getSortingOrder());
    if (diff != 0) return int32_t(diff) < 0;
    return a->getDepth() < b->getDepth();
}

}  // namespace LustrinEngine
