#include "effect/api/vqe_effect_fixed_face_api.h"

#include <memory>
#include <string>
#include <vector>

#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/api/ApiFrame.h"
#include "effect/base/EffectManager.h"
#include "foundation/log/VQELog.h"

using namespace VQE;

VQE_EXPORT int vqe_effect_use_fixed_faces(vqe_effect_handle_t handle, const char* face_file, const char* body_file) {
    return api::noThrow("vqe_effect_use_fixed_faces", [&]() -> int {
        const std::string facePath = face_file ? face_file : "";
        const std::string bodyPath = body_file ? body_file : "";
        if (!handle) return api::kApiNullHandle;
        std::vector<FixedFace> faces;
        if (!facePath.empty()) {
            FixedFace face;
            if (!FixedFaceSource::loadFaceFile(facePath, face)) {
                VQE_LOGE("vqe_effect_use_fixed_faces: %s is not a face file", facePath.c_str());
                return api::kApiFail;
            }
            faces.push_back(std::move(face));
        }
        FixedBody body;
        if (!bodyPath.empty() && !FixedFaceSource::loadBodyFile(bodyPath, body)) {
            VQE_LOGE("vqe_effect_use_fixed_faces: %s is not a body file", bodyPath.c_str());
            return api::kApiFail;
        }
        if (facePath.empty() && bodyPath.empty()) return api::kApiOk;
        auto guard = effectManagers->getPointerHandleGuard(api::slotOf(handle));
        if (!guard) return api::kApiUnknownHandle;
        guard.get()->setAlgorithmSystemFactory([faces, body] {
            auto* source = new FixedFaceSource(faces);
            source->setBody(body);
            return std::unique_ptr<AlgorithmSystemInterface>(source);
        });
        return api::kApiOk;
    });
}
