#include "QtPlatform.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QWidget>

namespace platform {

TOpenDialog::TOpenDialog(TForm* owner) : owner_(owner) {
    if (owner) owner->AddComponent(this);
}

TOpenDialog::~TOpenDialog() {
    if (owner_) owner_->RemoveComponent(this);
}

void TOpenDialog::SetFilter(std::string_view cp1251) { filter_ = cp1251; }

namespace {

QStringList NameFilters(std::string_view cp1251) {
    QStringList filters;
    const QStringList parts = ToQString(cp1251).split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Qt takes the patterns from the name's parentheses; add them when the name has none.
        const QString& name = parts[i];
        filters << (name.contains(u'(') ? name : name + QStringLiteral(" (") + parts[i + 1] + u')');
    }
    return filters;
}

} // namespace

bool TOpenDialog::Execute() {
    // Qt's own widget dialog: a desktop theme's dialog would behave differently.
    QFileDialog dialog(owner_ ? WidgetOf(*owner_) : nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile); // a typed name need not exist
    dialog.setDirectory(folder_.empty() ? QDir::currentPath() : QFile::decodeName(folder_.c_str()));
    if (const QStringList filters = NameFilters(filter_); !filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setSizeGripEnabled(true);
    // exec() runs a loop of its own; the timer's posted ticks go on inside it.
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    SetFileName(QFile::encodeName(files.first()).toStdString());
    return true;
}

void TOpenDialog::SetFileName(const std::string& path) {
    fileName_ = path;
    folder_ = QFile::encodeName(
                  QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absolutePath())
                  .toStdString();
}

namespace {

// As Windows' own box: wide enough for its whole caption in the title bar (the desktop's
// title font, bold as most draw it), with room for the bar's icon and up to three buttons,
// each about as wide as the bar is high.
void FitCaption(QMessageBox& box) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics title(font);
    const int width = title.horizontalAdvance(box.windowTitle()) + 4 * (title.height() + 8);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    auto* parent = WidgetOf(static_cast<TNativeControl*>(owner));
    QMessageBox box(parent);
    box.setWindowTitle(caption ? ToQString(caption) : QStringLiteral("Error"));
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(text ? text : ""));
    box.setIcon((type & 0xF0) == MB_ICONSTOP ? QMessageBox::Critical : QMessageBox::NoIcon);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok); // Return closes the box
    box.setEscapeButton(ok);
    FitCaption(box);
    if (parent) {
        box.exec();
        return IDOK;
    }
    // With no owner the caller waits here while the main window stays usable and
    // the timer ticks; exec() would block the main window instead.
    box.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    box.show();
    box.activateWindow();
    loop.exec();
    return IDOK;
}

} // namespace platform
