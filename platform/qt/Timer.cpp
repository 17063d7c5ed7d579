#include "Internal.h"
#include "QtPlatform.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace platform {

namespace {
const QEvent::Type kTickEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
} // namespace

// Windows hands a tick over only when no input waits; Qt would deliver an overdue
// tick before queued clicks. So the tick is posted at low priority and re-posted
// while input keeps arriving, and only then handed to OnTimer, once.
class TTimer::Impl : public QObject {
public:
    Impl(TTimer* timer, TForm* form) : form_(form), owner_(timer) {
        timer_.setInterval(1000);
        connect(&timer_, &QTimer::timeout, this, [this] { Due(); });
        Update();
    }

    // As on Windows, a zero interval stops the ticks but leaves the timer enabled.
    void Update() {
        if (enabled_ && timer_.interval() > 0) timer_.start();
        else timer_.stop();
    }

    TForm* form_;
    QTimer timer_;
    bool enabled_ = true;

protected:
    bool event(QEvent* event) override {
        if (event->type() != kTickEvent) return QObject::event(event);
        const uint64_t seen = detail::InputEventCount();
        if (seen != inputSeen_) {
            inputSeen_ = seen;
            Post();
            return true;
        }
        pending_ = false;
        // A tick stopped meanwhile is dropped; the handler may open loops of its
        // own, in which further ticks arrive, since pending_ is already clear.
        if (enabled_ && owner_->OnTimer) detail::Guarded([this] { owner_->OnTimer(owner_); });
        return true;
    }

private:
    void Due() {
        if (pending_) return; // coalesced: one tick per wait, however long
        pending_ = true;
        inputSeen_ = detail::InputEventCount();
        Post();
    }

    void Post() { QCoreApplication::postEvent(this, new QEvent(kTickEvent), Qt::LowEventPriority); }

    TTimer* owner_;
    bool pending_ = false;
    uint64_t inputSeen_ = 0;
};

TTimer::TTimer(TForm* owner) : impl_(std::make_unique<Impl>(this, owner)) {
    if (owner) owner->AddComponent(this);
}

TTimer::~TTimer() {
    if (impl_->form_) impl_->form_->RemoveComponent(this);
}

void TTimer::SetInterval(int ms) {
    ms = std::max(ms, 0);
    if (ms == impl_->timer_.interval()) return; // an unchanged setting does not restart the count
    impl_->timer_.setInterval(ms);
    impl_->Update();
}

int TTimer::Interval() const { return impl_->timer_.interval(); }

void TTimer::SetEnabled(bool enabled) {
    if (enabled == impl_->enabled_) return;
    impl_->enabled_ = enabled;
    impl_->Update();
}

bool TTimer::Enabled() const { return impl_->enabled_; }

} // namespace platform
