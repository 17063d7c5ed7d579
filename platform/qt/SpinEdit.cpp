#include "QtPlatform.h"
#include "Shared.h"

#include <QAbstractSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <limits>
#include <optional>

namespace platform {

namespace {

std::optional<int> ParseInt(const QString& text) { return detail::ParseInteger(FromQString(text)); }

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

    int Clamp(int64_t v) const { return detail::ClampToBounds(v, min, max); }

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

    // A step stops only at a bound; from beyond one, either step lands on the nearer bound,
    // as on Windows.
    StepEnabled stepEnabled() const override {
        if (min == max) return StepUpEnabled | StepDownEnabled;
        const int v = Value();
        StepEnabled e = StepNone;
        if (v != max) e |= StepUpEnabled;
        if (v != min) e |= StepDownEnabled;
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
