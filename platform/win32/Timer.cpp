/*
 * Runs a component's handler from a windowless system timer. Restart kills the old system timer
 * and, if the component is enabled with a positive interval, starts another and files its id in a
 * shared map. The callback receives only that id and finds the component through the map.
 */
#include "Win32Platform.h"

#include <algorithm>
#include <map>

namespace platform {

using namespace win32;

// A thread timer: Windows posts WM_TIMER only when no input waits, delivers an overdue one
// once, and every message loop (boxes, dialogs) dispatches it.
class TTimer::Impl {
public:
    explicit Impl(TTimer* timer) : owner_(timer) {}
    ~Impl() { Stop(); }

    void Update() {
        Stop();
        if (owner_->Enabled() && owner_->Interval() > 0) {
            // With no window given, Windows ignores the 0 and picks the id itself.
            id_ = SetTimer(nullptr, 0, static_cast<UINT>(owner_->Interval()), Tick);
            if (id_) Running()[id_] = this;
        }
    }

private:
    static std::map<UINT_PTR, Impl*>& Running() {
        static std::map<UINT_PTR, Impl*> running;
        return running;
    }
    static void CALLBACK Tick(::HWND, ::UINT, UINT_PTR id, ::DWORD) {
        // A WM_TIMER already posted outlives KillTimer: a late tick finds no entry and is dropped.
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

TTimer::TTimer(TForm* owner) : owner_(owner), impl_(std::make_unique<Impl>(this)) {
    if (owner) owner->AddComponent(this);
    Restart();
}

TTimer::~TTimer() {
    if (owner_) owner_->RemoveComponent(this);
}

void TTimer::Restart() { impl_->Update(); }

} // namespace platform
