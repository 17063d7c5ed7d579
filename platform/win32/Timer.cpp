#include "Win32Platform.h"

#include <algorithm>
#include <map>

namespace platform {

using namespace win32;

// A thread timer: Windows posts WM_TIMER only when no input waits, delivers an overdue one
// once, and every message loop (boxes, dialogs) dispatches it.
class TTimer::Impl {
public:
    Impl(TTimer* timer, TForm* form) : form_(form), owner_(timer) {}
    ~Impl() { Stop(); }

    void Update() {
        Stop();
        if (enabled_ && interval_ > 0) {
            id_ = SetTimer(nullptr, 0, static_cast<UINT>(interval_), Tick);
            if (id_) Running()[id_] = this;
        }
    }

    TForm* form_;
    int interval_ = 1000;
    bool enabled_ = true;

private:
    static std::map<UINT_PTR, Impl*>& Running() {
        static std::map<UINT_PTR, Impl*> running;
        return running;
    }
    static void CALLBACK Tick(::HWND, ::UINT, UINT_PTR id, ::DWORD) {
        auto it = Running().find(id);
        if (it == Running().end()) return;
        TTimer* timer = it->second->owner_;
        Guarded([timer] {
            if (timer->OnTimer) timer->OnTimer(timer);
        });
    }
    void Stop() {
        if (!id_) return;
        KillTimer(nullptr, id_);
        Running().erase(id_);
        id_ = 0;
    }

    TTimer* owner_;
    UINT_PTR id_ = 0;
};

TTimer::TTimer(TForm* owner) : impl_(std::make_unique<Impl>(this, owner)) {
    if (owner) owner->AddComponent(this);
    impl_->Update();
}

TTimer::~TTimer() {
    if (impl_->form_) impl_->form_->RemoveComponent(this);
}

void TTimer::SetInterval(int ms) {
    ms = std::max(ms, 0);
    if (ms == impl_->interval_) return; // an unchanged setting does not restart the count
    impl_->interval_ = ms;
    impl_->Update();
}

int TTimer::Interval() const { return impl_->interval_; }

void TTimer::SetEnabled(bool enabled) {
    if (enabled == impl_->enabled_) return;
    impl_->enabled_ = enabled;
    impl_->Update();
}

bool TTimer::Enabled() const { return impl_->enabled_; }

} // namespace platform
