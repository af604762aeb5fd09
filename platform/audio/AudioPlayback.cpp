#include "platform/audio/AudioPlayback.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform::audio {

// ---------------------------------------------------------------- clocks

namespace {

class RealTimeClock : public PlaybackClock {
public:
    double now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

// How often a player on real time renders on its own.
constexpr auto kRealTimeTick = std::chrono::milliseconds(10);

}  // namespace

std::shared_ptr<PlaybackClock> realTimeClock() {
    static std::shared_ptr<PlaybackClock> clock = std::make_shared<RealTimeClock>();
    return clock;
}

double ManualClock::now() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

void ManualClock::addListener(const void* key, std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.emplace_back(key, std::move(listener));
}

void ManualClock::removeListener(const void* key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [key](const auto& l) { return l.first == key; }),
                      m_listeners.end());
}

void ManualClock::advance(double seconds) {
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (seconds > 0) m_now += seconds;
        for (const auto& l : m_listeners) listeners.push_back(l.second);
    }
    for (const auto& l : listeners) l();
}

// ---------------------------------------------------------------- items

ItemStatus AudioItem::status() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

double AudioItem::duration() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status == ItemStatus::ReadyToPlay && m_buffer.sampleRate > 0
               ? static_cast<double>(m_buffer.frames()) / m_buffer.sampleRate
               : 0.0;
}

int AudioItem::sampleRate() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_buffer.sampleRate;
}

int AudioItem::channels() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_buffer.channels;
}

int64_t AudioItem::frames() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status == ItemStatus::ReadyToPlay ? m_buffer.frames() : 0;
}

void AudioItem::load() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_status != ItemStatus::Unknown) return;
    }
    AudioBuffer buffer;
    const bool ok = !m_path.empty() && readAudioFile(m_path, buffer);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (ok && buffer.frames() > 0) {
        m_buffer = std::move(buffer);
        m_status = ItemStatus::ReadyToPlay;
    } else {
        m_status = ItemStatus::Failed;
    }
}

// ---------------------------------------------------------------- session

AudioSession& AudioSession::shared() {
    static AudioSession session;
    return session;
}

void AudioSession::setCategory(const std::string& category, unsigned options) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_category = category;
    m_options = options;
}

std::string AudioSession::category() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_category;
}

unsigned AudioSession::categoryOptions() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_options;
}

void AudioSession::interrupt(InterruptionType type, unsigned options) {
    std::vector<std::function<void(int, unsigned)>> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& l : m_listeners) listeners.push_back(l.second);
    }
    for (const auto& l : listeners) l(type, options);
}

void AudioSession::addListener(const void* key, std::function<void(int, unsigned)> listener) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.emplace_back(key, std::move(listener));
}

void AudioSession::removeListener(const void* key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [key](const auto& l) { return l.first == key; }),
                      m_listeners.end());
}

// ---------------------------------------------------------------- player

ItemPlayer::ItemPlayer(PlayerOptions options)
    : m_options(std::move(options)), m_clock(m_options.clock ? m_options.clock : realTimeClock()) {
    m_renderedAt = m_clock->now();
    m_thread = std::thread([this] { loop(); });
    if (m_clock->isManual())
        m_clock->addListener(this, [this] {
            post([this] { catchUp(); });
            waitIdle();
        });
    AudioSession::shared().addListener(this, [this](int type, unsigned options) {
        post([this, type, options] {
            std::function<void(int, unsigned)> handler;
            {
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                syncLocked();
                // The system silences every player while it is interrupted.
                if (type == AudioSession::kInterruptionBegan) m_rate = 0.0f;
                handler = m_handlers.interruption;
            }
            if (handler) handler(type, options);
        });
        waitIdle();
    });
}

ItemPlayer::~ItemPlayer() {
    AudioSession::shared().removeListener(this);
    m_clock->removeListener(this);
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_stop = true;
    }
    m_queueCv.notify_all();
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_sink.close();
}

bool ItemPlayer::onPlayerThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

void ItemPlayer::setHandlers(PlayerHandlers handlers) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_handlers = std::move(handlers);
}

void ItemPlayer::clearHandlers() { setHandlers(PlayerHandlers{}); }

void ItemPlayer::post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(Task{std::move(fn)});
    }
    m_queueCv.notify_all();
}

void ItemPlayer::waitIdle() {
    if (onPlayerThread()) return;
    std::unique_lock<std::mutex> lock(m_queueMutex);
    m_idleCv.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void ItemPlayer::loop() {
    const bool manual = m_clock->isManual();
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            if (m_queue.empty()) {
                m_busy = false;
                m_idleCv.notify_all();
                if (manual)
                    m_queueCv.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                else
                    m_queueCv.wait_for(lock, kRealTimeTick, [this] { return m_stop || !m_queue.empty(); });
            }
            if (m_stop) {
                m_queue.clear();
                m_busy = false;
                m_idleCv.notify_all();
                return;
            }
            if (!m_queue.empty()) {
                task = std::move(m_queue.front());
                m_queue.pop_front();
            }
            m_busy = true;
        }
        if (task.run)
            task.run();
        else
            catchUp();  // a real-time tick
    }
}

// Renders up to the clock; at an end of item, the handler runs at that
// instant and rendering then goes on with whatever it decided.
void ItemPlayer::catchUp() {
    for (int guard = 0; guard < 100000; ++guard) {
        std::function<void()> ended;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            if (renderTo(m_clock->now()) == Step::Caught) return;
            m_endPending = false;
            ended = m_handlers.playedToEnd;
        }
        if (ended) ended();
    }
}

double ItemPlayer::syncLocked() {
    // A handler on the player thread acts at the media time already reached.
    if (onPlayerThread()) return m_renderedAt;
    if (renderTo(m_clock->now()) == Step::Ended) {
        // Seen by a caller on another thread: the player thread reports it.
        post([this] { catchUp(); });
    }
    return m_renderedAt;
}

ItemPlayer::Step ItemPlayer::renderTo(double t) {
    if (m_endPending) return Step::Ended;
    if (t <= m_renderedAt) return Step::Caught;
    const int64_t total = m_item ? m_item->frames() : 0;
    const int rate = m_item ? m_item->sampleRate() : 0;
    if (m_rate <= 0.0f || total <= 0 || rate <= 0 || m_position >= total) {
        m_renderedAt = t;
        return Step::Caught;
    }
    const double exact = (t - m_renderedAt) * m_rate * rate + m_fraction;
    // A millionth of a frame absorbs the rounding of the clock's seconds, so
    // steps that add up to whole frames pass whole frames.
    int64_t advance = static_cast<int64_t>(std::floor(exact + 1e-6));
    const int64_t from = m_position;
    const double periodicBefore = std::floor(static_cast<double>(from) / rate);
    if (from + advance >= total) {
        // The item runs out inside this interval: stop exactly there.
        const int64_t left = total - from;
        const double dt = (static_cast<double>(left) - m_fraction) / (static_cast<double>(m_rate) * rate);
        renderFrames(from, total, m_volume);
        m_position = total;
        m_fraction = 0.0;
        m_renderedAt += std::max(0.0, dt);
        m_rate = 0.0f;
        m_endPending = true;
    } else {
        renderFrames(from, from + advance, m_volume);
        m_position = from + advance;
        m_fraction = std::max(0.0, exact - static_cast<double>(advance));
        m_renderedAt = t;
    }
    const double periodicAfter = std::floor(static_cast<double>(m_position) / rate);
    if (periodicAfter > periodicBefore && m_handlers.periodic) {
        auto periodic = m_handlers.periodic;
        const double seconds = static_cast<double>(m_position) / rate;
        post([periodic, seconds] { periodic(seconds); });
    }
    return m_endPending ? Step::Ended : Step::Caught;
}

void ItemPlayer::renderFrames(int64_t from, int64_t to, float volume) {
    if (m_options.sinkPath.empty() || to <= from || !m_item) return;
    const AudioBuffer& buffer = m_item->buffer();
    const int channels = buffer.channels;
    if (!m_sink.isOpen() && !m_sink.open(m_options.sinkPath, buffer.sampleRate, channels)) return;
    const int sinkChannels = m_sink.channels();
    m_mix.resize(static_cast<size_t>(to - from) * static_cast<size_t>(sinkChannels));
    for (int64_t f = from; f < to; ++f) {
        for (int c = 0; c < sinkChannels; ++c) {
            // Items of another layout are mapped channel by channel (last one repeated).
            const int src = std::min(c, channels - 1);
            m_mix[static_cast<size_t>((f - from) * sinkChannels + c)] =
                buffer.samples[static_cast<size_t>(f * channels + src)] * volume;
        }
    }
    m_sink.write(m_mix.data(), to - from);
}

void ItemPlayer::replaceCurrentItem(std::shared_ptr<AudioItem> item) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        syncLocked();
        m_item = item;
        m_position = 0;
        m_fraction = 0.0;
        m_endPending = false;
    }
    if (!item) return;
    post([this, item] {
        item->load();
        std::function<void(ItemStatus)> status;
        std::function<void(double, double)> loaded;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            if (m_item != item) return;  // replaced meanwhile: its observers are gone
            // Loading takes no media time: playback starts from here.
            m_renderedAt = std::max(m_renderedAt, m_clock->now());
            if (item->status() == ItemStatus::Failed) m_rate = 0.0f;
            status = m_handlers.status;
            loaded = m_handlers.loadedTimeRanges;
        }
        if (status) status(item->status());
        if (loaded && item->status() == ItemStatus::ReadyToPlay) loaded(0.0, item->duration());
    });
}

std::shared_ptr<AudioItem> ItemPlayer::currentItem() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_item;
}

void ItemPlayer::setRate(float rate) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    syncLocked();
    // An item that failed to load never plays.
    const bool failed = m_item && m_item->status() == ItemStatus::Failed;
    m_rate = failed ? 0.0f : std::max(0.0f, rate);
}

float ItemPlayer::rate() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_rate;
}

void ItemPlayer::setVolume(float volume) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    syncLocked();
    m_volume = std::max(0.0f, volume);
}

float ItemPlayer::volume() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_volume;
}

ItemStatus ItemPlayer::status() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_item ? m_item->status() : ItemStatus::Unknown;
}

double ItemPlayer::currentTime() const {
    auto* self = const_cast<ItemPlayer*>(this);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    self->syncLocked();
    const int rate = m_item ? m_item->sampleRate() : 0;
    return rate > 0 && m_item->status() == ItemStatus::ReadyToPlay ? static_cast<double>(m_position) / rate : 0.0;
}

double ItemPlayer::duration() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_item ? m_item->duration() : 0.0;
}

void ItemPlayer::seek(double seconds, std::function<void(bool)> done) {
    bool ok = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        syncLocked();
        if (m_item && m_item->status() == ItemStatus::ReadyToPlay) {
            const int64_t total = m_item->frames();
            const double clamped = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
            m_position = std::min<int64_t>(total, static_cast<int64_t>(std::llround(clamped * m_item->sampleRate())));
            m_fraction = 0.0;
            ok = true;
        }
    }
    if (ok)
        post([this] {
            std::function<void()> empty, keepUp;
            {
                std::lock_guard<std::recursive_mutex> lock(m_mutex);
                empty = m_handlers.bufferEmpty;
                keepUp = m_handlers.likelyToKeepUp;
            }
            if (empty) empty();
            if (keepUp) keepUp();
        });
    if (done) post([done, ok] { done(ok); });
}

int64_t ItemPlayer::framesRendered() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_sink.framesWritten();
}

}  // namespace platform::audio
