#include "mail/smtp_library.h"

#include "exception.h"

#include <curl/curl.h>

namespace briefels {

SmtpLibrary::SmtpLibrary() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        throw Exception("De e-mailfuncties kunnen niet worden gestart");
    }
}

SmtpLibrary::~SmtpLibrary() {
    curl_global_cleanup();
}

} // namespace briefels
