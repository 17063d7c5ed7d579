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
    explicit Impl(TTimer* timer) : owner_(timer) {
        connect(&timer_, &QTimer::timeout, this, [this] { Due(); });
    }

    QTimer timer_;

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
        if (owner_->Enabled() && owner_->OnTimer)
            detail::Guarded([this] { owner_->OnTimer(owner_); });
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

TTimer::TTimer(TForm* owner) : owner_(owner), impl_(std::make_unique<Impl>(this)) {
    Restart();
    if (owner) owner->AddComponent(this);
}

TTimer::~TTimer() {
    if (owner_) owner_->RemoveComponent(this);
}

// As on Windows, a zero interval stops the ticks but leaves the timer enabled.
void TTimer::Restart() {
    impl_->timer_.setInterval(interval_);
    if (enabled_ && interval_ > 0) impl_->timer_.start();
    else impl_->timer_.stop();
}

} // namespace platform
