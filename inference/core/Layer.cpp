#include "inference/core/Layer.h"

namespace brevalto {

int Layer::ParseConfig(const std::string&) { return 0; }
int Layer::Reshape() { return 0; }
int Layer::Reshape(std::shared_ptr<MemStore>&) { return 0; }
void Layer::InferShape() {}
void Layer::SetShapeInferOp(bool on) { shape_infer_op_ = on; }
bool Layer::ShapeInferOp() { return shape_infer_op_; }
int Layer::Forward() { return 0; }
int Layer::LayerOutputByteNum() { return 0; }
void Layer::SetOutputMem(void*) {}
void Layer::SetColMem(void*) {}
Layer::~Layer() = default;
void Layer::VerifyParameter() {}
void Layer::Reset() {}
bool Layer::inPlace() { return false; }

}  // namespace brevalto
