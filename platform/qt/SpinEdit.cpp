#include "QtPlatform.h"

#include <QAbstractSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <limits>
#include <optional>

namespace platform {

namespace {

// The text as an integer: blanks around it, an optional sign, digits only; one
// beyond 32 bits reads as the nearest 32-bit integer.
std::optional<int> ParseInt(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
    if (i == t.size()) return std::nullopt;
    constexpr int64_t kPast = int64_t{std::numeric_limits<int>::max()} + 2;
    int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9') return std::nullopt;
        v = std::min(v * 10 + (t[i].unicode() - u'0'), kPast); // saturates, never overflows
    }
    return static_cast<int>(std::clamp<int64_t>(negative ? -v : v, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// QSpinBox rewrites what is typed ("2000" stays "200") and keeps stale values;
// this field keeps the text as typed and interprets it only when asked.
class SpinField : public QAbstractSpinBox {
public:
    int min = 0, max = 0;

    SpinField() { lineEdit()->setText(QStringLiteral("0")); }

    QString Text() const { return lineEdit()->text(); }
    void SetText(const QString& text) {
        lineEdit()->setText(text);
        update(); // the arrows' enabled state follows the text
    }
    int Value() const { return ParseInt(Text()).value_or(min); }
    void SetValue(int64_t v) { SetText(QString::number(Clamp(v))); }

    // Equal bounds mean no bounds, as on Windows.
    int Clamp(int64_t v) const {
        const int64_t lo = min != max ? min : std::numeric_limits<int>::min();
        const int64_t hi = min != max ? max : std::numeric_limits<int>::max();
        return static_cast<int>(std::clamp(v, lo, hi));
    }

protected:
    QValidator::State validate(QString& input, int&) const override {
        const QString point = locale().decimalPoint();
        for (QChar ch : input)
            if (!((ch >= u'0' && ch <= u'9') || ch == u'+' || ch == u'-' || point == ch))
                return QValidator::Invalid;
        return QValidator::Acceptable;
    }

    // Arrows, keys and the wheel all step by one, whatever the modifiers.
    void stepBy(int steps) override {
        if (steps != 0) SetValue(int64_t{Value()} + (steps > 0 ? 1 : -1));
    }

    StepEnabled stepEnabled() const override {
        if (min == max) return StepUpEnabled | StepDownEnabled;
        const int v = Value();
        StepEnabled e = StepNone;
        if (v < max) e |= StepUpEnabled;
        if (v > min) e |= StepDownEnabled;
        return e;
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
            event->accept();
            return;
        }
        QAbstractSpinBox::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override {
        QAbstractSpinBox::focusOutEvent(event);
        // Switching windows or opening a menu is no leaving of the field.
        if (event->reason() == Qt::ActiveWindowFocusReason ||
            event->reason() == Qt::PopupFocusReason)
            return;
        if (auto v = ParseInt(Text()); v && Clamp(*v) != *v) SetValue(*v);
    }
};

SpinField* Field(QWidget* w) { return static_cast<SpinField*>(w); }

} // namespace

TSpinEdit::TSpinEdit(TForm* owner) : TControl(owner, NativeOf(new SpinField)) {}

void TSpinEdit::SetMinValue(int v) {
    Field(WidgetOf(native_))->min = v;
    WidgetOf(native_)->update();
}
void TSpinEdit::SetMaxValue(int v) {
    Field(WidgetOf(native_))->max = v;
    WidgetOf(native_)->update();
}
int TSpinEdit::Value() const { return Field(WidgetOf(native_))->Value(); }
void TSpinEdit::SetValue(int v) { Field(WidgetOf(native_))->SetValue(v); }
std::string TSpinEdit::Text() const { return FromQString(Field(WidgetOf(native_))->Text()); }
void TSpinEdit::SetText(std::string_view cp1251) {
    Field(WidgetOf(native_))->SetText(ToQString(cp1251));
}

} // namespace platform
