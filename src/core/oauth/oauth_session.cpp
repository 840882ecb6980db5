/*
 * Runs one authorization-code sign-in with PKCE on the caller's Qt event loop, plus the blocking
 * token refresh. OAuthSignIn forwards to OAuthFlow, which checks the registration, opens the
 * loopback listener, starts the time limit and hands the browser the sign-in address. The
 * listener's verdict is reposted to arrived, which reports a provider error or exchanges the code
 * on a worker thread that posts its result back. Every path, including cancel and time-out, ends
 * in finish.
 */
#include "oauth/oauth_session.h"

#include "oauth/pkce.h"
#include "oauth/provider_error.h"
#include "oauth/random_text.h"

#include <thread>
#include <utility>

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>

namespace briefels {

namespace {

OAuthResult failed(OAuthFailure failure, std::string text) {
    return {.failure = failure, .text = std::move(text), .tokens = {}};
}

std::string cancelledText(const OAuthProvider& provider) {
    return "Inloggen bij " + provider.name + " is afgebroken";
}

// A query parameter as the sign-in page reads it; ':', '/' and '@' may
// stay as they are in a query (RFC 3986, section 3.4).
void addParameter(std::string& url, const std::string& name, const std::string& value) {
    // The first parameter adds '?' unless the base address already holds a query; every later one
    // adds '&'.
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += name + "=" + QUrl::toPercentEncoding(QString::fromStdString(value), ":/@").toStdString();
}

} // namespace

// One sign-in: the listener, the browser step's time limit and the token
// request on a thread of its own, whose answer comes back as a queued call.
class OAuthFlow final {
public:
    using OpenBrowser = OAuthSignIn::OpenBrowser;
    using Done = OAuthSignIn::Done;

    OAuthFlow(OAuthProvider provider, OAuthSignInLimits limits)
        : provider_(std::move(provider)), limits_(std::move(limits)) {
        timer_.setSingleShot(true);
        // The limit covers the token request too. If it fires mid-exchange, finish stops the
        // request, and the thread's late result is dropped because done_ is already empty.
        QObject::connect(&timer_, &QTimer::timeout, &context_, [this] {
            finish(failed(OAuthFailure::timedOut,
                          "Inloggen bij " + provider_.name +
                              " duurde te lang en is gestopt. Probeer het opnieuw."));
        });
    }

    // A token request under way stops at once; its answer is not waited for.
    ~OAuthFlow() {
        // The thread reads provider_, limits_ and stop_ and posts to context_, so it is stopped
        // and joined here, before those members are destroyed; anything it posted goes with
        // context_.
        stop_.stop();
        if (exchange_.joinable()) {
            exchange_.join();
        }
    }
    OAuthFlow(const OAuthFlow&) = delete;
    OAuthFlow& operator=(const OAuthFlow&) = delete;

    void signIn(const std::string& loginHint, const OpenBrowser& openBrowser, Done done) {
        // Stored first because the early failures below also report through finish.
        done_ = std::move(done);
        if (!provider_.registered()) {
            // Posted rather than finished directly, so done runs only after start has returned.
            finishLater(failed(OAuthFailure::unregistered, unregisteredProviderText(provider_)));
            return;
        }
        listener_ = std::make_unique<RedirectListener>(
            state_, limits_.listener, [this](const RedirectVerdict& verdict) {
                // Out of the listener's handler before anything else happens.
                QTimer::singleShot(0, &context_, [this, verdict] { arrived(verdict); });
            });
        if (!listener_->listen(provider_.redirect)) {
            const char* host =
                provider_.redirect == RedirectRule::localhost ? "localhost" : "127.0.0.1";
            finishLater(failed(OAuthFailure::noListener,
                               std::string("Briefels kan het antwoord van de browser niet "
                                           "ontvangen: er is geen vrije poort op ") +
                                   host));
            return;
        }
        // The port is known only once listening. The token form must carry this same string, since
        // the token endpoint compares it with the one in the sign-in address.
        redirectUri_ = listener_->redirectUri();
        timer_.start(limits_.signIn);
        openBrowser(authorizationUrl(loginHint));
    }

    void cancel() { finish(failed(OAuthFailure::cancelled, cancelledText(provider_))); }

    int listenerPort() const { return listener_ ? listener_->port() : 0; }

private:
    // All the browser gets: no secret of ours is in it (the state is the
    // browser's to bring back, the challenge only a hash of the verifier).
    std::string authorizationUrl(const std::string& loginHint) const {
        std::string url = provider_.authorizationUrl;
        addParameter(url, "response_type", "code");
        addParameter(url, "client_id", provider_.clientId);
        addParameter(url, "redirect_uri", redirectUri_);
        if (!provider_.scope.empty()) {
            addParameter(url, "scope", provider_.scope);
        }
        if (!loginHint.empty()) {
            addParameter(url, "login_hint", loginHint);
        }
        addParameter(url, "state", state_);
        addParameter(url, "code_challenge", pkce_.challenge);
        addParameter(url, "code_challenge_method", "S256");
        return url;
    }

    void arrived(const RedirectVerdict& verdict) {
        // done_ is empty once an outcome is in (cancel, time-out), so a redirect that arrives
        // later changes nothing.
        if (done_ == nullptr) {
            return;
        }
        if (verdict.kind == RedirectVerdict::Kind::providerError) {
            // A user who declines counts as cancelled and shows only the description. Any other
            // error counts as a refusal and keeps its code, as in " (invalid_scope: ...)".
            if (verdict.error == "access_denied") {
                finish(failed(OAuthFailure::cancelled,
                              cancelledText(provider_) +
                                  providerErrorDetails({}, verdict.description)));
            } else {
                finish(failed(OAuthFailure::refused,
                              provider_.name + " weigert het inloggen" +
                                  providerErrorDetails(verdict.error, verdict.description)));
            }
            return;
        }
        // Any verdict that is not a provider error is exchanged for its code, together with the
        // verifier behind the challenge sent earlier.
        TokenForm form{{"grant_type", "authorization_code"},
                       {"code", verdict.code},
                       {"redirect_uri", redirectUri_},
                       {"code_verifier", pkce_.verifier}};
        exchange_ = std::thread([this, form = std::move(form)]() mutable {
            // Nothing may leave a thread's function: it would end the program.
            OAuthResult result =
                failed(OAuthFailure::badAnswer, "Geen antwoord van " + provider_.name);
            // result starts as badAnswer, so an exception from requestTokens still ends with a
            // message.
            try {
                result =
                    requestTokens(provider_, std::move(form), limits_.tokenRequest, &stop_).result;
            } catch (...) {
            }
            // Queued to context_, so finish runs on the event-loop thread, not on this worker.
            QMetaObject::invokeMethod(
                &context_, [this, result = std::move(result)] { finish(result); },
                Qt::QueuedConnection);
        });
    }

    void finishLater(OAuthResult result) {
        QTimer::singleShot(0, &context_, [this, result = std::move(result)] { finish(result); });
    }

    // Only the first outcome counts.
    void finish(const OAuthResult& result) {
        if (done_ == nullptr) {
            return;
        }
        timer_.stop();
        // Cancels a token request that is still running; its thread still posts, but that finish
        // returns at once.
        stop_.stop();
        if (listener_) {
            listener_->close();
        }
        // done_ is cleared before the call, so any outcome reached from inside done returns early;
        // the local copy keeps the callback alive even if done destroys the sign-in.
        const Done done = std::exchange(done_, nullptr);
        done(result);
    }

    const OAuthProvider provider_;
    const OAuthSignInLimits limits_;
    // 32 random bytes give 43 base64url characters, new for each flow.
    const std::string state_ = randomBase64Url(32);
    const Pkce pkce_ = makePkce();
    std::string redirectUri_;
    QObject context_; // queued calls come to it, and go with it
    QTimer timer_;
    std::unique_ptr<RedirectListener> listener_;
    TokenRequestStop stop_;
    std::thread exchange_;
    Done done_;
};

OAuthSignIn::OAuthSignIn(OAuthProvider provider, OAuthSignInLimits limits)
    : flow_(std::make_unique<OAuthFlow>(std::move(provider), std::move(limits))) {}

// Defined here, where OAuthFlow is complete, so unique_ptr can delete it; destruction stops and
// joins any token request.
OAuthSignIn::~OAuthSignIn() = default;

void OAuthSignIn::start(const std::string& loginHint, OpenBrowser openBrowser, Done done) {
    flow_->signIn(loginHint, openBrowser, std::move(done));
}

void OAuthSignIn::cancel() {
    flow_->cancel();
}

int OAuthSignIn::listenerPort() const {
    return flow_->listenerPort();
}

OAuthResult refreshOAuthTokens(const OAuthProvider& provider, const std::string& refreshToken,
                               const TokenRequestOptions& options) {
    // Checked first, so an unregistered provider fails without any network request.
    if (!provider.registered()) {
        return failed(OAuthFailure::unregistered, unregisteredProviderText(provider));
    }
    TokenAnswer answer = requestTokens(
        provider, {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}}, options);
    OAuthResult& result = answer.result;
    if (result.ok() && result.tokens.refreshToken.empty()) {
        result.tokens.refreshToken = refreshToken;
    } else if (result.failure == OAuthFailure::refused && answer.error == "invalid_grant") {
        result.text = provider.name +
                      " neemt de aanmelding van Briefels niet meer aan. Log opnieuw in via de "
                      "website van " +
                      provider.name + " (Instellingen > SMTP)";
    }
    return result;
}

} // namespace briefels
