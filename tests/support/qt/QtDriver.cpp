// The tests' driver on the Qt back end: events through QTest, boxes and the file
// dialog found among the application's windows.
#include "Driver.h"
#include "QtPlatform.h"
#include "QtTestUtil.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace testdriver {

namespace {

using platform::FromQString;
using platform::ToQString;
using platform::WidgetOf;

Qt::Key QtKey(platform::WORD key) {
    switch (key) {
    case platform::VK_END: return Qt::Key_End;
    case platform::VK_HOME: return Qt::Key_Home;
    case platform::VK_LEFT: return Qt::Key_Left;
    case platform::VK_UP: return Qt::Key_Up;
    case platform::VK_RIGHT: return Qt::Key_Right;
    case platform::VK_DOWN: return Qt::Key_Down;
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    default: return static_cast<Qt::Key>(key); // letters and digits share their codes
    }
}

Qt::KeyboardModifiers QtModifiers(platform::TShiftState shift) {
    Qt::KeyboardModifiers m;
    if (shift & platform::ssShift) m |= Qt::ShiftModifier;
    if (shift & platform::ssAlt) m |= Qt::AltModifier;
    if (shift & platform::ssCtrl) m |= Qt::ControlModifier;
    return m;
}

class QtBoxWatch final : public BoxWatch {
public:
    explicit QtBoxWatch(int holdMs) : holdMs_(holdMs) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }

private:
    void Look() {
        const std::vector<QMessageBox*> open = testutil::FindMessageBoxes();
        MaxOpenAtOnce = std::max(MaxOpenAtOnce, static_cast<int>(open.size()));
        if (open.empty()) {
            shownMs_ = -1;
            return;
        }
        if (WhileOpen) WhileOpen();
        shownMs_ = shownMs_ < 0 ? 0 : shownMs_ + 10;
        if (shownMs_ < holdMs_) return;
        QMessageBox* box = open.back();
        Seen.push_back({FromQString(box->windowTitle()), FromQString(box->text()),
                        box->icon() == QMessageBox::Critical ? platform::MB_ICONSTOP : 0u});
        shownMs_ = -1;
        box->defaultButton() ? box->defaultButton()->click() : box->accept();
    }
    int holdMs_;
    int shownMs_ = -1;
    QTimer timer_;
};

class QtDriver final : public Driver {
public:
    bool Activate(platform::TForm& form) override {
        QWidget* w = WidgetOf(form);
        w->activateWindow();
        return QTest::qWaitForWindowActive(w);
    }
    bool Focus(platform::TControl& control) override {
        QWidget* w = WidgetOf(control);
        w->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(w->window())) return false;
        w->setFocus(Qt::OtherFocusReason);
        return w->hasFocus();
    }
    void Click(platform::TControl& control) override {
        QTest::mouseClick(WidgetOf(control), Qt::LeftButton);
    }
    void PressKey(platform::WORD key, platform::TShiftState shift) override {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = QApplication::activeWindow();
        if (target) QTest::keyClick(target, QtKey(key), QtModifiers(shift));
    }
    void Type(std::string_view cp1251) override {
        if (QWidget* target = QApplication::focusWidget())
            QTest::keyClicks(target, ToQString(cp1251));
    }
    void Pump(int ms) override { testutil::ProcessEventsFor(ms); }
    bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) override {
        return testutil::WaitUntil(pred, timeoutMs);
    }
    std::unique_ptr<BoxWatch> WatchBoxes(int holdMs) override {
        return std::make_unique<QtBoxWatch>(holdMs);
    }
    std::shared_ptr<bool> AnswerFileDialog(const std::string& path, int holdMs) override {
        return testutil::AnswerFileDialog(QString::fromStdString(path), holdMs);
    }
    void Grab(const platform::TControl& control, platform::TBitmap& into) override {
        const QImage shot =
            WidgetOf(control)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        into.SetSize(shot.width(), shot.height());
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) into.SetPixel(x, y, shot.pixel(x, y));
    }
    std::string AccessibleName(const platform::TControl& control) override {
        return FromQString(WidgetOf(control)->accessibleName());
    }
    std::string AccessibleDescription(const platform::TControl& control) override {
        return FromQString(WidgetOf(control)->accessibleDescription());
    }
};

} // namespace

Driver& TheDriver() {
    static QtDriver driver;
    return driver;
}

} // namespace testdriver
