#include "keyring_prompt.h"

#include <QProcess>
#include <QStringList>

namespace briefels::test {

namespace {

constexpr int answerLimitMs = 15000;

// The prompt grabs keyboard and pointer: what xdotool types goes to it.
const QString findPrompt =
    QStringLiteral("xdotool search --onlyvisible --class gcr-prompter >/dev/null");

QString script(KeyringPrompt::Answer answer) {
    const QString keys =
        answer == KeyringPrompt::Answer::cancel
            ? QStringLiteral("xdotool key Escape")
            : QStringLiteral("xdotool type --delay 10 briefels; xdotool key Return");
    // Once it shows, with a moment for its grab; again while it stays.
    return QStringLiteral("for wait in $(seq 150); do %1 && break; sleep 0.1; done; sleep 0.3; "
                          "while %1; do %2; sleep 0.5; done")
        .arg(findPrompt, keys);
}

} // namespace

KeyringPrompt::KeyringPrompt(Answer answer) : answering_(std::make_unique<QProcess>()) {
    answering_->start(QStringLiteral("sh"), {QStringLiteral("-c"), script(answer)});
    answering_->waitForStarted();
}

KeyringPrompt::~KeyringPrompt() {
    if (!answering_->waitForFinished(answerLimitMs)) {
        answering_->kill();
        answering_->waitForFinished();
    }
}

bool KeyringPrompt::shown() {
    return QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), findPrompt}) == 0;
}

// Waits for the reply, which it does not show.
void lockTestKeyring() {
    QProcess::execute(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("dbus-send --session --print-reply --dest=org.freedesktop.secrets "
                        "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                        "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null")});
}

} // namespace briefels::test
