#pragma once

#include <memory>

#include <curl/curl.h>

namespace briefels {

struct CurlEasyCleanup {
    void operator()(CURL* curl) const noexcept { curl_easy_cleanup(curl); }
};
struct CurlListFree {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

// Owners of libcurl's handles and lists. Cleaning up an easy handle that
// holds a connection waits for the server's answer to QUIT: release such a
// handle explicitly through runBlocking().
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;

} // namespace briefels
