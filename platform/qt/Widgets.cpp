#include "Internal.h"
#include "QtPlatform.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace platform {

QIcon detail::GlyphIcon(const QImage& glyph) {
    if (glyph.isNull()) return {};
    QImage image = glyph.convertToFormat(QImage::Format_ARGB32); // a copy in every case
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (p[x] == key) p[x] = 0;
    }
    // QIcon derives the greyed picture of a disabled button from this one.
    return QIcon(QPixmap::fromImage(image));
}

namespace {

class ImageWidget : public QWidget {
public:
    const TBitmap* picture = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!picture || picture->Empty()) return;
        const QImage image = ImageOf(*picture);
        const QRect r = event->rect() & image.rect();
        if (r.isEmpty()) return;
        QPainter painter(this);
        // One logical pixel per picture pixel; at a higher density each becomes a
        // block of device pixels, never a blurred one.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(r.topLeft(), image, r);
    }
};

// Windows has a stock picture for the close kind; here it is drawn: an open door
// under a small green sign, on a key colour that becomes transparent.
QImage CloseGlyph() {
    QImage image(18, 16, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    p.fillRect(5, 0, 8, 3, QColor(0, 128, 0));      // the sign
    p.fillRect(7, 1, 4, 1, QColor(255, 255, 255));  // its lettering
    p.fillRect(5, 4, 8, 12, QColor(64, 64, 64));    // door frame
    p.fillRect(6, 5, 6, 11, QColor(255, 255, 160)); // lit doorway
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 64, 0)); // the door, swung open
    const QPoint leaf[] = {{6, 5}, {10, 7}, {10, 15}, {6, 15}};
    p.drawPolygon(leaf, 4);
    p.fillRect(9, 11, 1, 1, QColor(255, 255, 0)); // handle
    return image;
}

void SetIcon(QWidget* widget, const QImage& glyph) {
    auto* button = static_cast<QAbstractButton*>(widget);
    button->setIcon(detail::GlyphIcon(glyph));
    button->setIconSize(glyph.size());
}

QLabel* MakeLabel() {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TImage::TImage(TForm* owner) : TControl(owner, NativeOf(new ImageWidget)) {
    static_cast<ImageWidget*>(WidgetOf(native_))->picture = &picture_;
    // Drawing marks the area for the next ordinary repaint, as on Windows.
    picture_.OnChange = [this](const TRect& r) {
        if (native_) WidgetOf(native_)->update(r.Left, r.Top, r.Width(), r.Height());
    };
}

TSpeedButton::TSpeedButton(TForm* owner) : TControl(owner, NativeOf(new QToolButton)) {
    auto* button = static_cast<QToolButton*>(WidgetOf(native_));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(false);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QObject::connect(button, &QToolButton::clicked, button,
                     [this] { detail::Guarded([this] { Click(); }); });
}

void TSpeedButton::SetGlyph(const TBitmap& glyph) { SetIcon(WidgetOf(native_), ImageOf(glyph)); }

void TSpeedButton::SetHint(std::string_view cp1251) {
    WidgetOf(native_)->setToolTip(ToQString(cp1251));
    WidgetOf(native_)->setAccessibleDescription(ToQString(cp1251));
}

void Clipboard::SetPicture(const TBitmap& picture) {
    QGuiApplication::clipboard()->setImage(ImageOf(picture).copy()); // the clipboard keeps it
}

void TSpeedButton::Click() {
    if (OnClick) OnClick(this);
}

TBitBtn::TBitBtn(TForm* owner) : TControl(owner, NativeOf(new QPushButton)) {
    auto* button = static_cast<QPushButton*>(WidgetOf(native_));
    // Return activates the focused button; no button is the form's default.
    button->setAutoDefault(true);
    button->setDefault(false);
    QObject::connect(button, &QPushButton::clicked, button,
                     [this] { detail::Guarded([this] { Click(); }); });
}

void TBitBtn::SetCaption(std::string_view cp1251) {
    static_cast<QPushButton*>(WidgetOf(native_))->setText(ToQString(cp1251));
}

std::string TBitBtn::Caption() const {
    return FromQString(static_cast<QPushButton*>(WidgetOf(native_))->text());
}

void TBitBtn::SetGlyph(const TBitmap& glyph) { SetIcon(WidgetOf(native_), ImageOf(glyph)); }

void TBitBtn::SetKind(TBitBtnKind kind) {
    kind_ = kind;
    if (kind == bkClose) SetIcon(WidgetOf(native_), CloseGlyph()); // the caption stays as set
}

void TBitBtn::Click() {
    if (OnClick) OnClick(this);
    if (kind_ == bkClose && owner_) owner_->Close();
}

TPanel::TPanel(TForm* owner) : TControl(owner, NativeOf(MakeLabel())) {
    auto* label = static_cast<QLabel*>(WidgetOf(native_));
    label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    label->setLineWidth(1);
    label->setAlignment(Qt::AlignCenter);
    label->setFocusPolicy(Qt::NoFocus);
}

void TPanel::SetCaption(std::string_view cp1251) {
    static_cast<QLabel*>(WidgetOf(native_))->setText(ToQString(cp1251));
}

std::string TPanel::Caption() const {
    return FromQString(static_cast<QLabel*>(WidgetOf(native_))->text());
}

TLabel::TLabel(TForm* owner) : TControl(owner, NativeOf(MakeLabel())) {}

void TLabel::SetCaption(std::string_view cp1251) {
    auto* label = static_cast<QLabel*>(WidgetOf(native_));
    label->setText(ToQString(cp1251));
    // Sized to its text as Windows measures it: advance width and line height.
    const QFontMetrics metrics(label->font());
    label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
}

std::string TLabel::Caption() const {
    return FromQString(static_cast<QLabel*>(WidgetOf(native_))->text());
}

} // namespace platform
