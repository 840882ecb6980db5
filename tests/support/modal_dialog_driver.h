#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace briefels::test {

// Drives the modal dialogs that the code under test opens with exec(). Each
// expected dialog is handed, in order, to the next queued step, which acts on
// it and normally closes it. A dialog that no step expects, or one that a step
// leaves open, is rejected by the watchdog and recorded, so no test can hang.
class ModalDialogDriver final {
public:
    using Step = std::function<void(QWidget& dialog)>;

    ModalDialogDriver();
    ~ModalDialogDriver();
    ModalDialogDriver(const ModalDialogDriver&) = delete;
    ModalDialogDriver& operator=(const ModalDialogDriver&) = delete;

    // The next modal dialog goes to this step.
    void expect(Step step);
    // The next modal dialog is closed as with its OK button.
    void expectAndAccept();

    // Object names of the modal dialogs seen so far, in the order they opened.
    const std::vector<std::string>& shown() const { return shown_; }
    // Those the watchdog had to close.
    const std::vector<std::string>& forgotten() const { return forgotten_; }
    std::size_t pendingSteps() const { return steps_.size(); }

private:
    void poll();
    void close(QWidget& dialog);

    QTimer timer_;
    std::deque<Step> steps_;
    std::vector<std::string> shown_;
    std::vector<std::string> forgotten_;
    // The dialogs handed to a step that are still open.
    std::vector<QPointer<QWidget>> handled_;
    // The handled dialog on top, and for how many polls it has stayed there.
    QPointer<QWidget> top_;
    int pollsOnTop_ = 0;
    // Watch the handled dialogs for their hiding; they may outlive the driver.
    std::vector<QPointer<QObject>> watchers_;
};

} // namespace briefels::test
