/*
 * Runs an OAuth sign-in with a test browser. TestBrowser fetches an address with Qt's network
 * manager, follows redirects that do not drop from HTTPS to HTTP, and keeps the final page.
 * signInThroughBrowser runs a local event loop until the sign-in reports a result or 20 s pass. It
 * then gives the browser up to 2 s more to receive the page the listener sends last.
 */
#include "browser_sign_in.h"

#include <optional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <gtest/gtest.h>

namespace briefels::test {

class TestBrowser::Network final {
public:
    QNetworkAccessManager manager;
};

TestBrowser::TestBrowser() : network_(std::make_unique<Network>()) {}

TestBrowser::~TestBrowser() = default;

void TestBrowser::open(const std::string& url) {
    opened = url;
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->manager.get(request);
    // The reply is read only once it has finished, after any redirects; until then page stays
    // empty, which signInThroughBrowser polls for.
    QObject::connect(reply, &QNetworkReply::finished, [this, reply] {
        page = reply->readAll().toStdString();
        reply->deleteLater();
    });
}

SignInRun signInThroughBrowser(OAuthSignIn& signIn, TestBrowser& browser,
                               const std::function<void()>& whileWaiting) {
    SignInRun run;
    std::optional<OAuthResult> result;
    QEventLoop loop;
    const auto start = std::chrono::steady_clock::now();
    signIn.start(
        "sint@example.org", [&](const std::string& url) { browser.open(url); },
        [&](const OAuthResult& outcome) {
            result = outcome;
            loop.quit();
        });
    run.portWhileWaiting = signIn.listenerPort();
    if (whileWaiting) {
        QTimer::singleShot(200, &loop, whileWaiting);
    }
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // If the result callback already ran inside start, no loop is entered.
    if (!result) {
        loop.exec();
    }
    run.took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(result.has_value()) << "the sign-in never ended";
    run.result = result.value_or(OAuthResult{});
    // Lets the browser read the listener's last page.
    const QDeadlineTimer pageBound(2000);
    while (browser.page.empty() && !browser.opened.empty() && !pageBound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return run;
}

} // namespace briefels::test
