#include "Internal.h"
#include "QtPlatform.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>

namespace platform {

namespace {
// A classic Windows frame: 4-pixel borders and a 19-pixel title bar.
constexpr int kFrameWidth = 8, kFrameHeight = 27;
} // namespace

void TControl::AttachNative() {
    if (!owner_) return;
    QWidget* widget = WidgetOf(native_);
    QWidget* parent = WidgetOf(*owner_);
    widget->setParent(parent);
    if (parent->isVisible()) widget->show(); // setParent hides a widget
}

void TControl::DestroyNative() { delete WidgetOf(native_); }

void TControl::SetBounds(int left, int top, int width, int height) {
    WidgetOf(native_)->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}
int TControl::Left() const { return WidgetOf(native_)->x(); }
int TControl::Top() const { return WidgetOf(native_)->y(); }
int TControl::Width() const { return WidgetOf(native_)->width(); }
int TControl::Height() const { return WidgetOf(native_)->height(); }
bool TControl::Enabled() const { return WidgetOf(native_)->isEnabled(); }
void TControl::SetEnabled(bool enabled) { WidgetOf(native_)->setEnabled(enabled); }
bool TControl::Focused() const { return WidgetOf(native_)->hasFocus(); }
void TControl::SetAccessibleName(std::string_view cp1251) {
    WidgetOf(native_)->setAccessibleName(ToQString(cp1251));
}
void TControl::SetAccessibleDescription(std::string_view cp1251) {
    WidgetOf(native_)->setAccessibleDescription(ToQString(cp1251));
}

namespace {

// The Windows number of a Qt key, or 0 for keys the program does not look at.
WORD VirtualKey(int key) {
    switch (key) {
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    default: break;
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<WORD>(key);
    return 0;
}

// The Latin letter on a key by its place, for a layout with no Latin letters (Russian alone):
// X11's and Wayland's key codes are the Linux input codes + 8, the same on every layout.
int LetterAtKey(quint32 scanCode) {
    static constexpr struct {
        quint32 first;
        const char* letters;
    } kRows[] = {{24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};
    for (const auto& row : kRows) {
        const std::string_view letters(row.letters);
        if (scanCode >= row.first && scanCode < row.first + letters.size())
            return Qt::Key_A + (letters[scanCode - row.first] - 'A');
    }
    return 0;
}

bool IsLatinLetter(int key) { return key >= Qt::Key_A && key <= Qt::Key_Z; }

// Milliseconds on this process's clock.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// When a key was pressed, on NowMs's clock. An event carries the window system's time
// (32 bits of milliseconds); the smallest difference seen between the two clocks is that
// of a press handled as soon as it came, and a larger one is the time the press waited.
class PressClock {
public:
    int64_t PressedAt(const QKeyEvent& press) {
        const int64_t now = NowMs();
        if (press.timestamp() == 0) return now; // made up, not from the window system
        const uint32_t offset =
            static_cast<uint32_t>(now) - static_cast<uint32_t>(press.timestamp());
        if (!known_ || static_cast<int32_t>(offset - offset_) < 0) offset_ = offset;
        known_ = true;
        return now - static_cast<uint32_t>(offset - offset_);
    }

private:
    bool known_ = false;
    uint32_t offset_ = 0;
};

TShiftState Shift(Qt::KeyboardModifiers m) {
    return static_cast<TShiftState>((m & Qt::ShiftModifier ? ssShift : 0) |
                                    (m & Qt::AltModifier ? ssAlt : 0) |
                                    (m & Qt::ControlModifier ? ssCtrl : 0));
}

} // namespace

class TForm::Window : public QWidget {
public:
    explicit Window(TForm* form) : form_(form) {
        // Keys for any control of this window pass here first (see KeyPreview).
        if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
        QPalette p = palette();
        p.setColor(QPalette::Window, p.color(QPalette::Button)); // the button face
        setPalette(p);
        setAutoFillBackground(true);
        setAcceptDrops(true);
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* widget = qobject_cast<QWidget*>(target);
        if (!widget || widget->window() != this) return false;
        auto* press = static_cast<QKeyEvent*>(event);
        // A key held down while a long handler ran: its repeats from then are stale.
        const int64_t pressed = clock_.PressedAt(*press);
        if (press->isAutoRepeat() && pressed <= dropHeldUntil_) return true;
        if (ShortCutAtKey(widget, *press)) return true;
        if (!form_->KeyPreview || !form_->OnKeyDown) return false;
        WORD key = VirtualKey(press->key());
        if (key == 0) return false;
        detail::Guarded([&] { form_->OnKeyDown(form_, key, Shift(press->modifiers())); });
        return key == 0;
    }

    void dragEnterEvent(QDragEnterEvent* event) override { AcceptFiles(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { AcceptFiles(event); }
    void dropEvent(QDropEvent* event) override {
        const std::vector<std::string> paths = Files(event->mimeData());
        if (paths.empty() || !form_->OnDropFiles) return event->ignore();
        event->acceptProposedAction();
        // After the drop has ended: the dragging program need not wait for a record to load.
        QMetaObject::invokeMethod(
            this, [this, paths] { detail::Guarded([&] { form_->OnDropFiles(paths); }); },
            Qt::QueuedConnection);
    }

    // Nothing may refuse the close; the main window's close ends every event loop,
    // the loops of open message boxes included.
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (Application && Application->MainForm() == form_) QCoreApplication::exit(0);
    }

public:
    void DropHeldKeys() { dropHeldUntil_ = NowMs(); }
    void AddShortCut(QShortcut* shortcut) { shortcuts_.push_back(shortcut); }

private:
    // A combination whose key gives no Latin letter on this layout (Ctrl+з on the P key of a
    // Russian layout) runs the shortcut of the letter at that key's place; a focused control
    // that takes the Latin combination itself gets it instead.
    bool ShortCutAtKey(QWidget* target, const QKeyEvent& press) {
        const Qt::KeyboardModifiers mods = press.modifiers();
        if (!(mods & Qt::ControlModifier) || IsLatinLetter(press.key())) return false;
        const int letter = LetterAtKey(press.nativeScanCode());
        if (letter == 0) return false;
        const QKeyCombination combination(mods, static_cast<Qt::Key>(letter));
        for (QShortcut* shortcut : shortcuts_) {
            if (!shortcut->isEnabled() || shortcut->key() != QKeySequence(combination)) continue;
            QKeyEvent latin(QEvent::KeyPress, letter, mods, press.nativeScanCode(),
                            press.nativeVirtualKey(), press.nativeModifiers(), QString(),
                            press.isAutoRepeat(), press.count());
            QKeyEvent override(QEvent::ShortcutOverride, letter, mods);
            override.ignore();
            QCoreApplication::sendEvent(target, &override);
            if (override.isAccepted()) QCoreApplication::sendEvent(target, &latin);
            else emit shortcut->activated();
            return true;
        }
        return false;
    }

    // The local files among dropped things, folders and anything else left out.
    static std::vector<std::string> Files(const QMimeData* data) {
        std::vector<std::string> paths;
        if (!data || !data->hasUrls()) return paths;
        for (const QUrl& url : data->urls()) {
            const QFileInfo info(url.toLocalFile());
            if (url.isLocalFile() && info.isFile())
                paths.push_back(QFile::encodeName(info.filePath()).toStdString());
        }
        return paths;
    }
    template <class E> void AcceptFiles(E* event) {
        if (form_->OnDropFiles && !Files(event->mimeData()).empty()) event->acceptProposedAction();
        else event->ignore(); // the no-drop cursor
    }

    TForm* form_;
    PressClock clock_;
    int64_t dropHeldUntil_ = std::numeric_limits<int64_t>::min();
    std::vector<QShortcut*> shortcuts_;

public:
    QWidget* announcer = nullptr; // made at the first announcement
};

TForm::TForm() : window_(std::make_unique<Window>(this)) {}

TForm::~TForm() { DeleteComponents(); }

void TForm::SetCaption(std::string_view cp1251) { window_->setWindowTitle(ToQString(cp1251)); }
std::string TForm::Caption() const { return FromQString(window_->windowTitle()); }

void TForm::SetBounds(int left, int top, int outerWidth, int outerHeight) {
    window_->move(left, top);
    SetClientSize(outerWidth - kFrameWidth, outerHeight - kFrameHeight);
}

void TForm::SetClientSize(int width, int height) {
    window_->resize(std::max(width, 1), std::max(height, 1));
}

void TForm::SetIcon(const TBitmap& icon) {
    // A copy: the pixmap would otherwise go on reading the bitmap's pixels after it is gone.
    window_->setWindowIcon(QIcon(QPixmap::fromImage(ImageOf(icon).copy())));
}

void TForm::Show() {
    std::vector<TControl*> order;
    std::copy_if(controls_.begin(), controls_.end(), std::back_inserter(order),
                 [](TControl* c) { return c->TabOrder() >= 0; });
    std::stable_sort(order.begin(), order.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(WidgetOf(*order[i - 1]), WidgetOf(*order[i]));

    FitOnScreen();
    window_->show();
    window_->activateWindow();
    for (TControl* c : order) {
        QWidget* w = WidgetOf(*c);
        if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

void TForm::FitOnScreen() {
    QScreen* screen = QGuiApplication::screenAt(window_->pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // Qt's coordinates: at a higher density the area is smaller by the scale factor.
    const QRect area = screen->availableGeometry();
    const QSize outer = window_->size() + QSize(kFrameWidth, kFrameHeight);
    auto fit = [](int at, int size, int first, int end) {
        return std::max(first, std::min(at, end - size)); // the top-left corner wins
    };
    window_->move(fit(window_->x(), outer.width(), area.left(), area.left() + area.width()),
                  fit(window_->y(), outer.height(), area.top(), area.top() + area.height()));
}

void TForm::DropHeldKeys() { window_->DropHeldKeys(); }

void TForm::Close() { window_->close(); }
void TForm::Repaint() {
    // Paints now what is marked for painting (the pixels a drawing changed, a new
    // caption) and nothing else: the screen ends as after a whole repaint.
    QCoreApplication::sendPostedEvents(window_.get(), QEvent::UpdateRequest);
}
TNativeControl* TForm::Native() const { return NativeOf(window_.get()); }

namespace {

// A notification for screen readers: a one-pixel widget, painting nothing, whose
// appearance they present wherever the focus is.
class Announcer : public QWidget {
public:
    using QWidget::QWidget;
};

QAccessibleInterface* AnnouncerAccessible(const QString&, QObject* object) {
    if (auto* a = dynamic_cast<Announcer*>(object))
        return new QAccessibleWidget(a, QAccessible::Notification);
    return nullptr;
}

} // namespace

void TForm::Announce(std::string_view cp1251) {
    QWidget*& announcer_ = window_->announcer;
    if (!announcer_) {
        QAccessible::installFactory(AnnouncerAccessible);
        announcer_ = new Announcer(window_.get());
        // In the corner no component reaches; it paints nothing and takes no input.
        announcer_->setGeometry(window_->width() - 1, window_->height() - 1, 1, 1);
        announcer_->setAttribute(Qt::WA_TransparentForMouseEvents);
        announcer_->setFocusPolicy(Qt::NoFocus);
        announcer_->setAccessibleName(ToQString(cp1251));
        announcer_->show(); // showing it the first time tells screen readers already
        return;
    }
    announcer_->setAccessibleName(ToQString(cp1251));
    QAccessibleEvent shown(announcer_, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void TForm::AddShortCut(const char* keys, std::function<void()> action) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), window_.get());
    shortcut->setContext(Qt::WindowShortcut);
    window_->AddShortCut(shortcut);
    QObject::connect(shortcut, &QShortcut::activated, shortcut,
                     [action = std::move(action)] { detail::Guarded(action); });
}

} // namespace platform
