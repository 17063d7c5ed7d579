#pragma once
// What the Qt back end's own sources and the Qt tests need beyond the program's view:
// texts as QString, the widgets behind the controls and bitmaps as QImage.
#include "Controls.h"

#include <QImage>
#include <QString>
#include <string>
#include <string_view>

class QWidget;

namespace platform {

// Windows-1251 bytes to a QString and back (a code page table, no ICU needed).
QString ToQString(std::string_view cp1251);
std::string FromQString(const QString& s); // characters missing from the code page become '?'

inline TNativeControl* NativeOf(QWidget* widget) {
    return reinterpret_cast<TNativeControl*>(widget);
}
inline QWidget* WidgetOf(TNativeControl* native) { return reinterpret_cast<QWidget*>(native); }
inline QWidget* WidgetOf(const TControl& control) { return WidgetOf(control.Native()); }
inline QWidget* WidgetOf(const TForm& form) { return WidgetOf(form.Native()); }

// The bitmap's pixels as an image that shares them: valid while the bitmap keeps its size.
inline QImage ImageOf(const TBitmap& b) {
    if (b.Empty()) return {};
    return QImage(reinterpret_cast<const uchar*>(b.ScanLine(0)), b.Width(), b.Height(),
                  qsizetype(b.Width()) * 4, QImage::Format_RGB32);
}

} // namespace platform
