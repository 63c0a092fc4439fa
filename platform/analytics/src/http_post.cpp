/*
 * Vets collector URLs and carries out one blocking JSON POST with libcurl. CheckEndpointUrl parses
 * a URL and accepts it by scheme, host and absence of credentials; PostJson runs a single transfer
 * and reduces the outcome to a PostResult, leaving retries to the caller. PostJson doesn't call
 * the check itself and only limits which protocols curl may use, so the loopback rule holds only
 * when the caller runs CheckEndpointUrl first.
 */
#include "http_post.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace pp::analytics::detail {
namespace {

// Takes unsigned char because std::tolower is undefined for negative values, which a plain char
// can hold.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// A missing part and a failed read both give an empty string. curl allocates `out`, so it is
// copied and then released with curl_free.
std::string UrlPart(CURLU* u, CURLUPart part) {
  char* out = nullptr;
  if (curl_url_get(u, part, &out, 0) != CURLUE_OK || !out) return {};
  std::string s = out;
  curl_free(out);
  return s;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Claiming the full size tells curl the body was consumed; a smaller count would fail the
// transfer.
size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

// A non-zero return makes curl_easy_perform end with CURLE_ABORTED_BY_CALLBACK.
int Progress(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(abort)->load() ? 1 : 0;
}

}  // namespace

bool CheckEndpointUrl(const std::string& url, bool allowPlainHttpToLoopback, std::string* why, std::string* printable) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    if (why) *why = "the endpoint is not a valid URL";
    return false;
  }
  const std::string scheme = Lower(UrlPart(u.get(), CURLUPART_SCHEME));
  const std::string host = Lower(UrlPart(u.get(), CURLUPART_HOST));
  // Filled before the later checks, so a rejected URL can still be logged; it stays untouched when
  // parsing fails.
  if (printable) *printable = scheme + "://" + host;
  if (host.empty()) {
    if (why) *why = "the endpoint has no host";
    return false;
  }
  if (!UrlPart(u.get(), CURLUPART_USER).empty() || !UrlPart(u.get(), CURLUPART_PASSWORD).empty()) {
    if (why) *why = "the endpoint must not hold credentials (put the token in the settings)";
    return false;
  }
  if (scheme == "https") return true;
  const bool loopback = host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
  if (scheme == "http" && loopback && allowPlainHttpToLoopback) return true;
  if (why) *why = "the endpoint must use https://";
  return false;
}

PostResult PostJson(const std::string& url, const std::string& body, const PostOptions& options,
                    const std::atomic<bool>& abort, std::string* detail) {
  GlobalInit();
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) {
    if (detail) *detail = "cannot create a transfer";
    return PostResult::Failed;
  }
  curl_slist* raw = curl_slist_append(nullptr, "Content-Type: application/json");
  raw = curl_slist_append(raw, "Expect:");  // no 100-continue round trip
  std::unique_ptr<curl_slist, ListDeleter> headers(raw);
  CURL* c = curl.get();
  const char* protocols = options.allowPlainHttpToLoopback ? "http,https" : "https";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  // A redirect is not followed: a 302 reaches the status check below and counts as Failed.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker thread: no SIGALRM for timeouts
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "pebble-pals");
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // curl keeps pointers to the body and the header list without copying them, so both must outlive
  // curl_easy_perform.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutSeconds * 1000));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.requestTimeoutSeconds * 1000));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &DiscardBody);
  // Progress callbacks are off by default; without this line `abort` would never be looked at.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&abort));

  const CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_ABORTED_BY_CALLBACK) return PostResult::Aborted;
  if (rc != CURLE_OK) {
    if (detail) *detail = curl_easy_strerror(rc);
    return PostResult::Failed;
  }
  // curl returns CURLE_OK for a completed exchange even when the answer is a 500, so the status
  // decides.
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 200 && status < 300) return PostResult::Acknowledged;
  if (detail) *detail = "the collector answered HTTP " + std::to_string(status);
  return PostResult::Failed;
}

}  // namespace pp::analytics::detail
