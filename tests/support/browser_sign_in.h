#pragma once

#include "oauth/oauth_session.h"

#include <chrono>
#include <functional>
#include <string>

namespace briefels::test {

// Plays the user's browser: opens the sign-in page and follows its redirect
// to the loopback listener, as a browser does.
class TestBrowser final {
public:
    TestBrowser();
    ~TestBrowser();
    TestBrowser(const TestBrowser&) = delete;
    TestBrowser& operator=(const TestBrowser&) = delete;

    void open(const std::string& url);

    std::string opened; // the sign-in page's address
    std::string page;   // what the browser shows at the end

private:
    class Network;
    std::unique_ptr<Network> network_;
};

struct SignInRun {
    OAuthResult result;
    int portWhileWaiting = 0; // the listener's port right after the start
    std::chrono::steady_clock::duration took{};
};

// Runs a sign-in for sint@example.org to its end in the browser; a sign-in
// that never ends fails the test instead of hanging. whileWaiting runs once
// the sign-in has waited a moment.
SignInRun signInThroughBrowser(OAuthSignIn& signIn, TestBrowser& browser,
                               const std::function<void()>& whileWaiting = {});

} // namespace briefels::test
