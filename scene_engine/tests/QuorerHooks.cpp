#include "scene_engine/tests/QuorerHooks.h"

#include "scene_engine/Runtime/Engine/LustrinFramework/AppInfo.h"

namespace calv_testing {

namespace {

std::mutex s_lock;
std::vector<std::string> s_events;
// The hooks in place before install(), put back by uninstall() so later suites
// see the engine's defaults rather than no modules at all.
QuorerModuleHooks s_saved[int(QuorerModule::Count)];
bool s_installed = false;

const char* const kModuleNames[] = {"AsyncLoader",   "Calibrate",         "Input",
                                    "AudioManager",  "BuiltinObject",     "GeometryProcessor",
                                    "BufferManager", "TextureManager",    "RenderTextureManager"};

std::string state() {
    Quorer* q = Quorer::current();
    if (!q) return "-";
    std::string s;
    if (q->getMemoryManager()) s += 'M';
    if (q->getObjectManager()) s += 'O';
    if (q->getAssetManager()) s += 'A';
    if (q->getUniformBuiltinName()) s += 'U';
    if (q->getEventCenter()) s += 'E';
    if (q->getPrefabManager()) s += 'P';
    if (q->getPipelineManager()) s += 'L';
    return s;
}

void note(const std::string& line) {
    std::lock_guard<std::mutex> lock(s_lock);
    s_events.push_back(line);
}

// A module is its own kind's index, so each hook knows its name.
struct Module {
    int kind;
};

template <int K>
QuorerModuleHooks hooksFor() {
    QuorerModuleHooks h;
    h.create = []() -> void* {
        note(std::string("create ") + kModuleNames[K] + " " + state());
        return new Module{K};
    };
    h.init = [](void*) { note(std::string("init ") + kModuleNames[K] + " " + state()); };
    h.deinit = [](void*) { note(std::string("deinit ") + kModuleNames[K] + " " + state()); };
    h.destroy = [](void* m) {
        note(std::string("destroy ") + kModuleNames[K]);
        delete static_cast<Module*>(m);
    };
    h.update = [](void*, double) { note(std::string("update ") + kModuleNames[K]); };
    h.pause = [](void*) { note(std::string("pause ") + kModuleNames[K]); };
    h.resume = [](void*) { note(std::string("resume ") + kModuleNames[K]); };
    h.unload = [](void*) { note(std::string("unload ") + kModuleNames[K]); };
    h.start = [](void*) { note(std::string("start ") + kModuleNames[K]); };
    // Any live object will do for the script globals.
    h.asObject = [](void*) -> Object* { return AppInfo::instance(); };
    return h;
}

template <int... K>
void installAll(std::integer_sequence<int, K...>) {
    (Quorer::setModuleHooks(QuorerModule(K), hooksFor<K>()), ...);
}

}  // namespace

void RecordingModuleHooks::install() {
    clear();
    if (!s_installed)
        for (int k = 0; k < int(QuorerModule::Count); ++k) s_saved[k] = Quorer::getModuleHooks(QuorerModule(k));
    s_installed = true;
    installAll(std::make_integer_sequence<int, int(QuorerModule::Count)>());
}

void RecordingModuleHooks::uninstall() {
    if (s_installed)
        for (int k = 0; k < int(QuorerModule::Count); ++k) Quorer::setModuleHooks(QuorerModule(k), s_saved[k]);
    s_installed = false;
    clear();
}

std::vector<std::string> RecordingModuleHooks::events() const {
    std::lock_guard<std::mutex> lock(s_lock);
    return s_events;
}

void RecordingModuleHooks::clear() {
    std::lock_guard<std::mutex> lock(s_lock);
    s_events.clear();
}

int RecordingModuleHooks::count(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(s_lock);
    int n = 0;
    for (const std::string& e : s_events)
        if (e.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

namespace {
FakeAlgorithmManager* fake(LEAlgorithmManager* m) { return reinterpret_cast<FakeAlgorithmManager*>(m); }
}  // namespace

FakeAlgorithmManagers::FakeAlgorithmManagers() : m_previous(Quorer::getAlgorithmManagerHooks()) {
    AlgorithmManagerHooks hooks;
    hooks.retain = [](LEAlgorithmManager* m) { ++fake(m)->refs; };
    hooks.release = [](LEAlgorithmManager* m) {
        if (--fake(m)->refs == 0) fake(m)->dead = true;
    };
    hooks.asObject = [](LEAlgorithmManager*) -> Object* { return AppInfo::instance(); };
    Quorer::setAlgorithmManagerHooks(hooks);
}

FakeAlgorithmManagers::~FakeAlgorithmManagers() {
    Quorer::setAlgorithmManagerHooks(m_previous);
    for (FakeAlgorithmManager* m : m_all) delete m;
}

FakeAlgorithmManager* FakeAlgorithmManagers::make() {
    m_all.push_back(new FakeAlgorithmManager());
    return m_all.back();
}

void FakeAlgorithmManagers::release(FakeAlgorithmManager* m) {
    if (--m->refs == 0) m->dead = true;
}

}  // namespace calv_testing
