/*
 * Builds the same message on each call: one named recipient, a subject and a three-line body whose
 * middle line is empty.
 */
#include "letter_to_jan.h"

namespace briefels::test {

MailMessage letterToJan() {
    MailMessage message;
    message.From.SetText("Sint <sint@example.org>");
    MailAddress& jan = message.Recipients.Add();
    jan.Address = "jan@example.org";
    jan.Name = "Jan";
    message.Subject = "Jouw briefel van Sint";
    message.Body = {"Beste Jan,", "", "Sint"};
    return message;
}

} // namespace briefels::test
