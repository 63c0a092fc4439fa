// HTTPS POST of one JSON batch through libcurl (kept out of every public header).
#pragma once

#include <atomic>
#include <string>

namespace pp::analytics::detail {

struct PostOptions {
  bool allowPlainHttpToLoopback = false;
  double connectTimeoutSeconds = 10.0;
  double requestTimeoutSeconds = 30.0;
};

enum class PostResult { Acknowledged, Failed, Aborted };

/// Checks that `url` may be posted to: https://, or http:// to a loopback host when allowed.
/// Fills `why` when not. Also gives the "scheme://host" part for logs (never the path or query).
bool CheckEndpointUrl(const std::string& url, bool allowPlainHttpToLoopback, std::string* why,
                      std::string* printable = nullptr);

/// Posts `body` as application/json. Acknowledged on a 2xx answer. `abort` stops a transfer in
/// flight (shutdown, opt-out). `detail` says why a post failed (no secrets in it).
PostResult PostJson(const std::string& url, const std::string& body, const PostOptions& options,
                    const std::atomic<bool>& abort, std::string* detail);

}  // namespace pp::analytics::detail
