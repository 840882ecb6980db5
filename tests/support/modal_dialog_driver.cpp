#include "modal_dialog_driver.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QEvent>

namespace briefels::test {

namespace {

constexpr int pollInterval = 5;         // milliseconds
constexpr int pollsBeforeClosing = 400; // a step that leaves its dialog open: about 2 s

// Tells the driver when the dialog it handles is hidden, so that the same
// dialog shown again counts as a new one.
class HideWatcher final : public QObject {
public:
    HideWatcher(QWidget& dialog, std::function<void()> onHide)
        : QObject(&dialog), onHide_(std::move(onHide)) {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched == parent()) {
            onHide_();
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> onHide_;
};

} // namespace

ModalDialogDriver::ModalDialogDriver() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(pollInterval);
}

ModalDialogDriver::~ModalDialogDriver() {
    for (const QPointer<QObject>& watcher : watchers_) {
        delete watcher.data();
    }
}

void ModalDialogDriver::expect(Step step) {
    steps_.push_back(std::move(step));
}

void ModalDialogDriver::expectAndAccept() {
    expect([](QWidget& dialog) {
        if (auto* box = qobject_cast<QDialog*>(&dialog)) {
            box->accept();
        } else {
            dialog.close();
        }
    });
}

void ModalDialogDriver::poll() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) {
        return;
    }
    if (std::find(handled_.begin(), handled_.end(), dialog) != handled_.end()) {
        pollsOnTop_ = dialog == top_ ? pollsOnTop_ + 1 : 0;
        top_ = dialog;
        if (pollsOnTop_ >= pollsBeforeClosing) {
            forgotten_.push_back(dialog->objectName().toStdString());
            close(*dialog);
        }
        return;
    }
    shown_.push_back(dialog->objectName().toStdString());
    if (steps_.empty()) {
        forgotten_.push_back(shown_.back());
        close(*dialog);
        return;
    }
    handled_.emplace_back(dialog);
    watchers_.emplace_back(new HideWatcher(*dialog, [this, dialog] {
        std::erase_if(handled_, [dialog](const QPointer<QWidget>& open) {
            return open == dialog || open.isNull();
        });
    }));
    // Queued, not run here: a step that opens another dialog blocks in its
    // exec(), and a timer never fires again while its own slot still runs.
    QTimer::singleShot(0, &timer_, [step = std::move(steps_.front()), target = QPointer(dialog)] {
        if (target) {
            step(*target);
        }
    });
    steps_.pop_front();
}

// done(), not reject(): a window that asks before it throws work away would
// ask the watchdog, and its question be closed again, for ever.
void ModalDialogDriver::close(QWidget& dialog) {
    if (auto* box = qobject_cast<QDialog*>(&dialog)) {
        box->done(QDialog::Rejected);
    } else {
        dialog.close();
    }
}

} // namespace briefels::test
