/*
 * Exchanges a form with the provider's token endpoint through libcurl and turns the answer into an
 * OAuthResult. requestTokens adds the client credentials, encodes the form and passes each field
 * to wipe. It then runs one easy handle through a multi handle, so that TokenRequestStop::stop on
 * another thread can wake the poll with curl_multi_wakeup. TokenRequestWait shows the multi handle
 * to the stop, under the stop's mutex, only while the transfer runs. collect caps the answer at
 * largestAnswer. readAnswer parses it as JSON: 200 gives tokens, 400 and 401 a refusal with the
 * provider's error code, and anything else an unexpected answer.
 */
#include "oauth/token_request.h"

#include "mail/curl_handles.h"
#include "mail/wiped_text.h"
#include "oauth/endpoint_url.h"
#include "oauth/provider_error.h"

#include <memory>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <curl/curl.h>

namespace briefels {

namespace {

// A real answer is a few kilobytes.
constexpr std::size_t largestAnswer = 64 * 1024;

struct MultiCleanup {
    void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
};

struct ListCleanup {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

OAuthResult failed(OAuthFailure failure, std::string text) {
    return {.failure = failure, .text = std::move(text), .tokens = {}};
}

// The unreserved characters of RFC 3986 go as they are. Everything else, space included, is
// escaped, so a space becomes %20 and not '+'.
bool unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// application/x-www-form-urlencoded, every other byte as %XX.
void appendEncoded(std::string& out, const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : text) {
        if (unreserved(c)) {
            out += c;
        } else {
            // Going through unsigned char keeps UTF-8 bytes from giving a negative index. '/'
            // (0x2F) gives hex[2] and hex[15], "%2F".
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        }
    }
}

WipedText encodedForm(const TokenForm& form) {
    // Room for the whole at once: a buffer that grows leaves copies of the
    // secrets behind that nobody wipes.
    std::size_t longest = 0;
    for (const auto& [name, value] : form) {
        // An upper bound: every byte may grow to three, plus '=' and '&' per pair. Name "code"
        // with a 10-byte value reserves 3*14+2 = 44.
        longest += 3 * (name.size() + value.size()) + 2;
    }
    std::string body;
    body.reserve(longest);
    for (const auto& [name, value] : form) {
        if (!body.empty()) {
            body += '&';
        }
        appendEncoded(body, name);
        body += '=';
        appendEncoded(body, value);
    }
    return WipedText(std::move(body));
}

struct Collected {
    std::string body;
    bool tooLarge = false;
};

// libcurl write callback. Returning fewer bytes than it was given makes curl end the transfer with
// an error. tooLarge lets requestTokens report that as a bad answer. An allocation failure also
// ends it, but without the flag, so it shows as a transfer failure.
size_t collect(char* data, size_t size, size_t count, void* userData) noexcept {
    auto* collected = static_cast<Collected*>(userData);
    const size_t bytes = size * count;
    if (collected->body.size() + bytes > largestAnswer) {
        collected->tooLarge = true;
        return 0; // ends the transfer
    }
    // No exception may leave this noexcept function and cross back into libcurl's C code.
    try {
        collected->body.append(data, bytes);
    } catch (...) {
        return 0;
    }
    return bytes;
}

// An OAuth error code ("invalid_grant") says in plain ASCII what went wrong.
std::string errorCode(const QString& code) {
    // Longer than 40 characters, or anything but ASCII letters, digits and '_', gives an empty
    // code: "invalid_grant" passes, "invalid-grant" does not.
    if (code.size() > 40) {
        return {};
    }
    for (const QChar c : code) {
        if (c.unicode() > 0x7f || !(c.isLetterOrNumber() || c == '_')) {
            return {};
        }
    }
    return code.toStdString();
}

std::string unexpected(const OAuthProvider& provider, long status) {
    return "Onverwacht antwoord van " + provider.name + " (HTTP " + std::to_string(status) + ")";
}

TokenAnswer readAnswer(const OAuthProvider& provider, long status, const std::string& body) {
    // fromRawData reads body in place. A body that is not a JSON object yields an empty object,
    // whose values are empty strings.
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromRawData(body.data(), qsizetype(body.size())))
            .object();
    TokenAnswer answer;
    if (status == 200) {
        answer.result.tokens.accessToken = json.value("access_token").toString().toStdString();
        answer.result.tokens.refreshToken = json.value("refresh_token").toString().toStdString();
        // A 200 without access_token is a bad answer; an empty refresh_token is accepted.
        if (answer.result.tokens.accessToken.empty()) {
            answer.result = failed(OAuthFailure::badAnswer, unexpected(provider, status));
        }
    } else if (status == 400 || status == 401) {
        answer.error = errorCode(json.value("error").toString());
        answer.result = failed(
            OAuthFailure::refused,
            provider.name + " weigert het inloggen" +
                providerErrorDetails(
                    answer.error,
                    providerErrorText(json.value("error_description").toString().toStdString())));
    } else {
        answer.result = failed(OAuthFailure::badAnswer, unexpected(provider, status));
    }
    return answer;
}

// Only a timeout and the three certificate codes get their own text. Every other code,
// CURLE_FAILED_INIT included, reads as no connection to the token host.
OAuthResult transferFailure(const OAuthProvider& provider, CURLcode code) {
    const std::string host = endpointHost(provider.tokenUrl);
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return failed(OAuthFailure::timedOut, "Inloggen bij " + provider.name +
                                                  " duurde te lang en is gestopt. Probeer het "
                                                  "opnieuw.");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return failed(OAuthFailure::unreachable,
                      "Het certificaat van " + host + " is niet te vertrouwen");
    default:
        return failed(OAuthFailure::unreachable, "Geen verbinding met " + host);
    }
}

void setOptions(CURL* curl, const OAuthProvider& provider, const WipedText& body,
                const curl_slist* headers, const TokenRequestOptions& options,
                Collected& collected) {
    // libcurl does not copy CURLOPT_POSTFIELDS, and collected is written during the transfer, so
    // both must outlive it, as they do in requestTokens.
    curl_easy_setopt(curl, CURLOPT_URL, provider.tokenUrl.c_str());
    // Plain http only to this computer itself (checked before, and again here).
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR,
                     loopbackHost(endpointHost(provider.tokenUrl)) ? "http,https" : "https");
    curl_easy_setopt(curl, CURLOPT_PROXY, ""); // no proxy from the environment
    // Redirects are not followed: a 3xx comes back as its own status and reads as unexpected.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // No signals, as libcurl needs when it runs on a thread other than the main one.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The limit covers the whole transfer, connection included.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(options.limit.count()));
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // A trust file replaces the default set of certificate authorities for this request.
    if (!options.trustFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, options.trustFile.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Briefels");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.text().size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.text().c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &collected);
}

} // namespace

// Makes the request's multi handle known to its stop for as long as it runs.
class TokenRequestWait final {
public:
    // Sets the multi handle under the same mutex that stop() holds while it wakes, so stop never
    // wakes a handle whose wait has ended.
    TokenRequestWait(TokenRequestStop* stop, CURLM* multi) : stop_(stop) {
        if (stop_ != nullptr) {
            const std::lock_guard lock(stop_->mutex_);
            stop_->waiting_ = multi;
        }
    }
    ~TokenRequestWait() {
        // Cleared before the multi handle is cleaned up: the wait lives in an inner scope of
        // requestTokens, and the multi handle outlives it.
        if (stop_ != nullptr) {
            const std::lock_guard lock(stop_->mutex_);
            stop_->waiting_ = nullptr;
        }
    }
    TokenRequestWait(const TokenRequestWait&) = delete;
    TokenRequestWait& operator=(const TokenRequestWait&) = delete;

    bool stopped() const { return stop_ != nullptr && stop_->stopped(); }

private:
    TokenRequestStop* stop_;
};

void TokenRequestStop::stop() {
    // Set before the lock. A stop that comes before the wait exists is seen by the loop's first
    // stopped() check.
    stopped_ = true;
    const std::lock_guard lock(mutex_);
    if (waiting_ != nullptr) {
        curl_multi_wakeup(static_cast<CURLM*>(waiting_));
    }
}

TokenAnswer requestTokens(const OAuthProvider& provider, TokenForm form,
                          const TokenRequestOptions& options, TokenRequestStop* stop) {
    // Nothing is sent to an endpoint that allowedEndpoint rejects.
    if (!allowedEndpoint(provider.tokenUrl)) {
        return {.result = failed(OAuthFailure::unregistered,
                                 provider.name + " heeft geen versleuteld adres (https://) voor de "
                                                 "aanmelding: Briefels stuurt daar niets heen"),
                .error = {}};
    }
    // The form arrived by value, so these additions and the wiping below touch only this call's
    // copy. client_secret is added only when the provider has one.
    form.emplace_back("client_id", provider.clientId);
    if (!provider.clientSecret.empty()) {
        form.emplace_back("client_secret", provider.clientSecret);
    }
    const WipedText body = encodedForm(form);
    for (auto& field : form) {
        wipe(field.second);
    }

    const CurlEasy curl(curl_easy_init());
    const std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    const std::unique_ptr<curl_slist, ListCleanup> headers(
        curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
    // Appending to a list that exists returns its same head, so headers still owns it. Only a null
    // return means failure.
    if (!curl || !multi || !headers ||
        curl_slist_append(headers.get(), "Accept: application/json") == nullptr) {
        return {.result = transferFailure(provider, CURLE_FAILED_INIT), .error = {}};
    }
    Collected collected;
    setOptions(curl.get(), provider, body, headers.get(), options, collected);

    // The multi interface, so that a stop from another thread ends the wait at once.
    CURLcode result = CURLE_FAILED_INIT;
    bool stopped = false;
    if (curl_multi_add_handle(multi.get(), curl.get()) == CURLM_OK) {
        const TokenRequestWait wait(stop, multi.get());
        int running = 1;
        // Ends when the transfer finishes, a stop is seen, or perform or poll fails. Each poll
        // waits at most 1000 ms, or until a wakeup. Once running reaches 0 the poll is skipped.
        while (
            running > 0 && !wait.stopped() &&
            curl_multi_perform(multi.get(), &running) == CURLM_OK &&
            (running == 0 || curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) == CURLM_OK)) {
        }
        int left = 0;
        // Only a DONE message sets result. A loop ended by stop or error leaves CURLE_FAILED_INIT.
        while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
            }
        }
        // Read again after the loop, so a stop during the last perform still counts as cancelled.
        stopped = wait.stopped();
        curl_multi_remove_handle(multi.get(), curl.get());
    }
    if (stopped) {
        return {.result = failed(OAuthFailure::cancelled,
                                 "Inloggen bij " + provider.name + " is afgebroken"),
                .error = {}};
    }
    const WipedText answerBody(std::move(collected.body));
    long status = 0;
    // Read even for a cut-off answer, so the message can show the HTTP code. It stays 0 when no
    // response arrived.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // Checked before result: a capped answer ends with curl's write error, which would otherwise
    // read as no connection.
    if (collected.tooLarge) {
        return {.result = failed(OAuthFailure::badAnswer, unexpected(provider, status)),
                .error = {}};
    }
    if (result != CURLE_OK) {
        return {.result = transferFailure(provider, result), .error = {}};
    }
    return readAnswer(provider, status, answerBody.text());
}

} // namespace briefels
