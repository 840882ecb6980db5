#include "oauth/oauth_session.h"

#include "oauth/pkce.h"

#include <utility>

#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QOAuthOobReplyHandler>
#include <QTimer>
#include <QUrl>

namespace briefels {

namespace {

using Stage = QAbstractOAuth::Stage;

OAuthResult failed(OAuthFailure failure, std::string text) {
    return {.failure = failure, .text = std::move(text), .tokens = {}};
}

// An OAuth error code ("invalid_grant") says in plain ASCII what went
// wrong; anything else the provider sends beside it is left out.
std::string errorCode(const QString& code) {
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

std::string errorCode(const QByteArray& body) {
    return errorCode(QJsonDocument::fromJson(body).object().value("error").toString());
}

std::string inBrackets(const std::string& code) {
    return code.empty() ? std::string() : " (" + code + ")";
}

} // namespace

// One sign-in or one refresh on Qt's flow. Qt 6.4 says nothing when the
// token endpoint answers with an error or without a token (it only logs a
// warning), so every answer of the token endpoint is looked at here too.
class OAuthFlow final {
public:
    using OpenBrowser = OAuthSignIn::OpenBrowser;
    using Done = OAuthSignIn::Done;

    OAuthFlow(OAuthProvider provider, std::chrono::milliseconds limit)
        : provider_(std::move(provider)), limit_(limit) {
        flow_.setNetworkAccessManager(&network_);
        flow_.setAuthorizationUrl(QUrl(QString::fromStdString(provider_.authorizationUrl)));
        flow_.setAccessTokenUrl(QUrl(QString::fromStdString(provider_.tokenUrl)));
        flow_.setClientIdentifier(QString::fromStdString(provider_.clientId));
        if (!provider_.clientSecret.empty()) {
            flow_.setClientIdentifierSharedKey(QString::fromStdString(provider_.clientSecret));
        }
        flow_.setScope(QString::fromStdString(provider_.scope));
        flow_.setModifyParametersFunction(
            [this](Stage stage, QMultiMap<QString, QVariant>* parameters) {
                addPkce(stage, *parameters);
            });
        QObject::connect(&flow_, &QAbstractOAuth::granted, [this] { granted(); });
        QObject::connect(&flow_, &QAbstractOAuth2::error,
                         [this](const QString& error, const QString&, const QUrl&) {
                             refusedInBrowser(error);
                         });
        QObject::connect(&network_, &QNetworkAccessManager::finished,
                         [this](QNetworkReply* reply) { tokenAnswer(*reply); });
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { timedOut(); });
    }

    ~OAuthFlow() { closeListener(); }
    OAuthFlow(const OAuthFlow&) = delete;
    OAuthFlow& operator=(const OAuthFlow&) = delete;

    void signIn(const std::string& loginHint, const OpenBrowser& openBrowser, Done done) {
        done_ = std::move(done);
        loginHint_ = loginHint;
        if (!provider_.registered()) {
            finish(failed(OAuthFailure::unregistered, unregisteredProviderText(provider_)));
            return;
        }
        listener_ = std::make_unique<QOAuthHttpServerReplyHandler>(QHostAddress::LocalHost, 0);
        if (!listener_->isListening()) {
            finish(failed(OAuthFailure::noListener,
                          "Briefels kan het antwoord van de browser niet ontvangen: er is geen "
                          "vrije poort op 127.0.0.1"));
            return;
        }
        listener_->setCallbackText("Briefels heeft je aanmelding ontvangen. Je kunt dit venster "
                                   "sluiten en teruggaan naar Briefels.");
        flow_.setReplyHandler(listener_.get());
        QObject::connect(&flow_, &QAbstractOAuth::authorizeWithBrowser,
                         [openBrowser](const QUrl& url) {
                             openBrowser(url.toString(QUrl::FullyEncoded).toStdString());
                         });
        timer_.start(limit_);
        flow_.grant();
    }

    void refresh(const std::string& refreshToken, Done done) {
        done_ = std::move(done);
        oldRefreshToken_ = refreshToken;
        if (!provider_.registered()) {
            finish(failed(OAuthFailure::unregistered, unregisteredProviderText(provider_)));
            return;
        }
        flow_.setReplyHandler(&answers_);
        flow_.setRefreshToken(QString::fromStdString(refreshToken));
        timer_.start(limit_);
        flow_.refreshAccessToken();
    }

    void cancel() {
        finish(failed(OAuthFailure::cancelled,
                      "Inloggen bij " + provider_.name + " is afgebroken"));
    }

    int listenerPort() const {
        return listener_ && listener_->isListening() ? int(listener_->port()) : 0;
    }

private:
    void addPkce(Stage stage, QMultiMap<QString, QVariant>& parameters) {
        if (stage == Stage::RequestingAuthorization) {
            parameters.insert("code_challenge", QString::fromStdString(pkce_.challenge));
            parameters.insert("code_challenge_method", "S256");
            if (!loginHint_.empty()) {
                parameters.insert("login_hint", QString::fromStdString(loginHint_));
            }
        } else if (stage == Stage::RequestingAccessToken) {
            parameters.insert("code_verifier", QString::fromStdString(pkce_.verifier));
            // Qt 6.4 hands on the code as the redirect carried it, still
            // percent-encoded, and encodes it again: Google's "4/0A…"
            // would arrive as "4%2F0A…".
            const QString code = parameters.value("code").toString();
            parameters.replace("code", QUrl::fromPercentEncoding(code.toUtf8()));
        }
    }

    void granted() {
        OAuthResult result;
        result.tokens.accessToken = flow_.token().toStdString();
        result.tokens.refreshToken = flow_.refreshToken().toStdString();
        if (result.tokens.refreshToken.empty()) {
            result.tokens.refreshToken = oldRefreshToken_;
        }
        finish(std::move(result));
    }

    void refusedInBrowser(const QString& error) {
        if (error == "access_denied") {
            cancel();
        } else {
            finish(failed(OAuthFailure::refused,
                          provider_.name + " weigert het inloggen" + inBrackets(errorCode(error))));
        }
    }

    void tokenAnswer(QNetworkReply& reply) {
        if (done_ == nullptr) {
            return;
        }
        const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply.error() == QNetworkReply::NoError) {
            // Qt reads the tokens right after this; whatever it did not take
            // as a grant is no answer.
            QTimer::singleShot(0, &timer_, [this, status] {
                finish(failed(OAuthFailure::badAnswer, "Onverwacht antwoord van " +
                                                           provider_.name + " (HTTP " +
                                                           std::to_string(status) + ")"));
            });
        } else if (status == 400 || status == 401) {
            const std::string code = errorCode(reply.readAll());
            if (code == "invalid_grant" && !oldRefreshToken_.empty()) {
                finish(failed(OAuthFailure::refused,
                              provider_.name + " neemt de aanmelding van Briefels niet meer aan. "
                                               "Log opnieuw in via de website van " +
                                  provider_.name + " (Instellingen > SMTP)"));
            } else {
                finish(failed(OAuthFailure::refused,
                              provider_.name + " weigert het inloggen" + inBrackets(code)));
            }
        } else if (status != 0) {
            finish(failed(OAuthFailure::badAnswer, "Onverwacht antwoord van " + provider_.name +
                                                       " (HTTP " + std::to_string(status) + ")"));
        } else {
            finish(failed(OAuthFailure::unreachable,
                          "Geen verbinding met " + reply.url().host().toStdString()));
        }
    }

    void timedOut() {
        finish(failed(OAuthFailure::timedOut,
                      "Inloggen bij " + provider_.name +
                          " duurde te lang en is gestopt. Probeer het opnieuw."));
    }

    void closeListener() {
        if (listener_) {
            listener_->close();
        }
    }

    // Only the first outcome counts.
    void finish(OAuthResult result) {
        if (done_ == nullptr) {
            return;
        }
        timer_.stop();
        closeListener();
        const Done done = std::exchange(done_, nullptr);
        done(result);
    }

    OAuthProvider provider_;
    std::chrono::milliseconds limit_;
    Pkce pkce_ = makePkce();
    std::string loginHint_;
    std::string oldRefreshToken_;
    QNetworkAccessManager network_;
    QOAuth2AuthorizationCodeFlow flow_;
    QOAuthOobReplyHandler answers_;
    std::unique_ptr<QOAuthHttpServerReplyHandler> listener_;
    QTimer timer_;
    Done done_;
};

OAuthSignIn::OAuthSignIn(OAuthProvider provider, std::chrono::milliseconds limit)
    : flow_(std::make_unique<OAuthFlow>(std::move(provider), limit)) {}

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
                               std::chrono::milliseconds limit) {
    OAuthResult result;
    QEventLoop loop;
    OAuthFlow flow(provider, limit);
    bool finished = false;
    flow.refresh(refreshToken, [&](const OAuthResult& outcome) {
        result = outcome;
        finished = true;
        loop.quit();
    });
    if (!finished) {
        loop.exec();
    }
    return result;
}

} // namespace briefels
