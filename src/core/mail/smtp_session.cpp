/*
 * Wraps the shared SmtpClient so that one object spans a session: it connects on construction and
 * disconnects on destruction. Connect and send failures are shown to the user through ShowMessage,
 * and a failed send is then passed on to the caller.
 */
#include "mail/smtp_session.h"

#include "user_message.h"

namespace briefels {

SMTPMSG::SMTPMSG(SmtpClient& client, int timeoutMs) : client_(client) {
    try {
        client_.Connect(timeoutMs);
    } catch (const SmtpConnectTimeout&) {
        ShowMessage("Timeout bij verbinden met " + client_.Host);
    } catch (const std::exception&) {
        ShowMessage("Fout bij verbinden met " + client_.Host);
    }
}

SMTPMSG::~SMTPMSG() {
    client_.Disconnect();
}

void SMTPMSG::Send(const MailMessage& message) {
    try {
        client_.Send(message);
    } catch (...) {
        const std::string address =
            message.Recipients.Count() > 0 ? message.Recipients[0].Address : std::string();
        ShowMessage("Fout bij verzenden bericht naar " + address);
        throw;
    }
}

} // namespace briefels
