/*
 * Lets a test answer windows that block the code under test. The test calls an Answer function
 * before the code that opens the window; Poll then looks for it from a timer, which the window's
 * own event loop keeps firing. Results are shared pointers, returned at once and filled in later,
 * so a test reads them after the blocked call has come back.
 */
#include "QtTestUtil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace testutil {

namespace {

constexpr int kPollMs = 10;
// The hold time is added to this, so a hold of 3000 ms gives up after 13 seconds.
constexpr int kGiveUpMs = 10000;

// Calls step every few milliseconds until it returns true or the time is up.
void Poll(int timeoutMs, std::function<bool()> step) {
    // Owned by the application object, which must therefore exist already.
    auto* timer = new QTimer(qApp);
    // Shared with the lambda, because Poll returns long before the last tick.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(kPollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, timeoutMs, step] {
        // step runs before the clock is read, so it gets a last try even when the time is up.
        if (step() || clock->elapsed() > timeoutMs) {
            timer->stop();
            // Deleting the timer directly would destroy the lambda that is still running.
            timer->deleteLater();
        }
    });
    timer->start();
}

// True once the same window has been seen for holdMs.
class Hold {
public:
    explicit Hold(int ms) : ms_(ms) {}
    bool Over(QWidget* w) {
        // Another window starts the time afresh. Callers rule out null first, so the first look
        // always starts the clock, and with a hold of 0 it passes at once.
        if (w != seen_) {
            seen_ = w;
            clock_.start();
        }
        return clock_.elapsed() >= ms_;
    }

private:
    int ms_;
    QWidget* seen_ = nullptr;
    QElapsedTimer clock_;
};

} // namespace

void ProcessEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        // One more look, as the last round of events may have made it true.
        if (clock.elapsed() > timeoutMs) return pred();
        ProcessEventsFor(kPollMs);
    }
    return true;
}

std::vector<QMessageBox*> FindMessageBoxes() {
    std::vector<QMessageBox*> boxes;
    // Qt lists hidden top-level windows as well, hence the test for visibility.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            boxes.push_back(box);
    return boxes;
}

std::shared_ptr<AnsweredBox> AnswerNextMessageBox(int holdMs) {
    auto seen = std::make_shared<AnsweredBox>();
    auto hold = std::make_shared<Hold>(holdMs);
    Poll(kGiveUpMs + holdMs, [seen, hold] {
        const auto boxes = FindMessageBoxes();
        if (boxes.empty() || !hold->Over(boxes.front())) return false;
        QMessageBox* box = boxes.front();
        // Everything is read before the click, which closes the box.
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->answered = true;
        if (QAbstractButton* ok = box->defaultButton()) ok->click();
        else box->done(QMessageBox::Ok);
        return true;
    });
    return seen;
}

std::shared_ptr<bool> AnswerFileDialog(const QString& path, int holdMs,
                                       std::function<void(QFileDialog*)> inspect) {
    auto done = std::make_shared<bool>(false);
    auto hold = std::make_shared<Hold>(holdMs);
    Poll(kGiveUpMs + holdMs, [done, hold, path, inspect] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !hold->Over(dialog)) return false;
        // Before the path is filled in, so keys pressed by inspect do not undo the choice.
        if (inspect) inspect(dialog);
        // QFileDialog makes accept() protected; through QDialog it runs the same checks.
        auto* plain = static_cast<QDialog*>(dialog);
        if (path.isEmpty()) {
            plain->reject();
        } else {
            dialog->selectFile(path);
            // selectFile() leaves a focused name field as it is: fill it as a user would.
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->setText(path);
            plain->accept();
        }
        *done = true;
        // Cancelling counts as done too; the result stays false only when no dialog was answered
        // in time.
        return true;
    });
    return done;
}

} // namespace testutil
