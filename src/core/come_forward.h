#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace briefels {

// A copy started on a folder that another copy has open asks that one to come
// forward instead of opening the same files a second time. The call goes over
// a local socket of the user's own, named after the folder, and carries
// nothing: any call means "come forward".

// In the copy that holds the folder's lock, for as long as it lives: each
// call runs comeForward on the event loop.
class ComeForwardListener {
public:
    ComeForwardListener(const std::string& folder, std::function<void()> comeForward);
    ~ComeForwardListener();
    ComeForwardListener(const ComeForwardListener&) = delete;
    ComeForwardListener& operator=(const ComeForwardListener&) = delete;

private:
    std::unique_ptr<QLocalServer> server_;
};

// In a later copy: calls the copy that holds the folder, the process holder
// (0 when unknown), and lets it take the foreground where the system asks for
// that. Waits at most a second; a copy that does not answer is left alone.
void askToComeForward(const std::string& folder, std::int64_t holder);

} // namespace briefels
