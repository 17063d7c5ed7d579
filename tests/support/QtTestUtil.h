#pragma once
// Helpers for tests that drive Qt windows: waiting in the event loop, and answering
// message boxes and the file dialog from timers while the code under test waits.
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace testutil {

// Runs the event loop for ms milliseconds (timers, posted events, repaints).
void ProcessEventsFor(int ms);

// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// The message boxes shown on the screen now.
std::vector<QMessageBox*> FindMessageBoxes();

// What AnswerNextMessageBox saw of the box it closed.
struct AnsweredBox {
    bool answered = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Clicks the default button (OK) of the next message box once it has been shown for
// holdMs; the result is filled in when that happened. Gives up after ten seconds.
std::shared_ptr<AnsweredBox> AnswerNextMessageBox(int holdMs = 0);

// Chooses path in the next modal file dialog once it has been open for holdMs, or
// cancels it when path is empty; inspect sees the dialog first. The result turns true
// once done. Gives up after ten seconds.
std::shared_ptr<bool> AnswerFileDialog(const QString& path, int holdMs = 0,
                                       std::function<void(QFileDialog*)> inspect = {});

} // namespace testutil
