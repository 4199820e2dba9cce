// The updater's one need from the network: GET a URL into memory, with a size ceiling.
#pragma once

#include <cstddef>
#include <string>

#include "lib/result.hpp"

namespace rotaly::updater {

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // Follows redirects over http(s) only; a status of 400 or more is a failure.
    virtual Result<std::string> get(const std::string& url, std::size_t maxBytes) = 0;
};

// libcurl.
class CurlHttpClient final : public HttpClient {
  public:
    explicit CurlHttpClient(std::string userAgent);
    Result<std::string> get(const std::string& url, std::size_t maxBytes) override;

  private:
    std::string userAgent_;
};

}  // namespace rotaly::updater
