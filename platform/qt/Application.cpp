#include "Internal.h"
#include "QtPlatform.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTranslator>

namespace platform {

TApplication* Application = nullptr;

namespace {

uint64_t inputEvents = 0;

class InputCounter : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel: ++inputEvents; break;
        default: break;
        }
        return false;
    }
};

} // namespace

uint64_t detail::InputEventCount() { return inputEvents; }

void detail::ShowError(const std::exception& e) {
    if (!Application) throw; // no error box without the application: leave it to the caller
    Application->ShowException(e);
}

std::string ApplicationTitle(const std::string& exePath) {
    QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(exePath))).fileName();
    name = name.left(name.indexOf(u'.'));
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return QFile::encodeName(name).toStdString();
}

class TApplication::App : public QApplication {
public:
    App(int& argc, char** argv) : QApplication(argc, argv) {}

    // Qt is not exception-safe: an error escaping a handler stops here, is shown,
    // and the loop goes on with the next event.
    bool notify(QObject* receiver, QEvent* event) override {
        bool handled = false;
        detail::Guarded([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }

    InputCounter counter;
};

TApplication::TApplication(int& argc, char** argv)
    : title_(ApplicationTitle(argc > 0 && argv[0] ? argv[0] : "")) {
    Application = this;
    // The layout was made for this font; Liberation Sans has the same metrics.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    // The program writes nothing: Qt's file dialog would keep its history in the user's
    // configuration folder, so settings go where no file can be made ("/dev/null" is no folder).
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null/settings"));
    app_ = std::make_unique<App>(argc, argv);
    // Qt's own dialogs speak Russian, like the window.
    auto* russian = new QTranslator(app_.get());
    if (russian->load(QStringLiteral("qtbase_ru"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(russian);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    // Only the main window's close ends the program, not the last window's.
    QApplication::setQuitOnLastWindowClosed(false);
    app_->installEventFilter(&app_->counter);
}

TApplication::~TApplication() {
    forms_.clear(); // while Qt is still up
    mainForm_ = nullptr;
    app_.reset();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {}

int TApplication::Run() {
    if (mainForm_) mainForm_->Show();
    return QApplication::exec();
}

void TApplication::Queue(std::function<void()> f) {
    QMetaObject::invokeMethod(
        app_.get(), [f = std::move(f)] { detail::Guarded(f); }, Qt::QueuedConnection);
}

void TApplication::ShowException(const std::exception& e) {
    try {
        QMessageBox box(QMessageBox::Critical, QFile::decodeName(QByteArray::fromStdString(title_)),
                        QString::fromUtf8(ErrorBoxText(e.what())), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        box.exec(); // application-modal: the window takes no input, the timer ticks
    } catch (...) {
        // Nothing may leave notify(); a failing box has nothing left to report to.
    }
}

void TApplication::RegisterForm(TForm* form) {
    forms_.emplace_back(form);
    if (!mainForm_) mainForm_ = form;
}

void TApplication::RunCreate(TForm* form) {
    // The creation handler runs outside notify(), so its errors are caught here.
    detail::Guarded([form] {
        if (form->OnCreate) form->OnCreate(form);
    });
}

} // namespace platform
