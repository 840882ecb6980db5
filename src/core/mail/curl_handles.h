#pragma once

#include <memory>

#include <curl/curl.h>

namespace briefels {

struct CurlEasyCleanup {
    void operator()(CURL* curl) const noexcept { curl_easy_cleanup(curl); }
};

// The owner of a libcurl easy handle. Cleaning up one that holds a TLS
// connection writes to the server: release it through runBlocking().
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;

} // namespace briefels
