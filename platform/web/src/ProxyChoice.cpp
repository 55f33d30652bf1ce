/*
 * Picks the proxy for one URL, or none, with the reason when a proxy that was found is passed
 * over. ChooseProxy splits the URL, takes the proxy from the settings or else the environment,
 * then applies the no-proxy list, the loopback test on the host text and last the name lookup, so
 * the slow step runs only when the cheaper ones leave the question open. WithoutCredentials makes
 * the form that may be shown.
 */
#include "ProxyChoice.h"

#include "CurlHandles.h"
#include "LoopbackHost.h"
#include "NoProxyList.h"
#include "QORGetEnv.h"
#include "QORHttpUrl.h"

namespace qor::http {

namespace {

// The first of the variables that is set and not empty.
std::string FirstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = QORGetEnv(name);
    // A variable set to nothing counts as unset, so an empty https_proxy still lets HTTPS_PROXY
    // and then all_proxy be tried.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

std::string EnvironmentProxy(const std::string& scheme) {
  // Not HTTP_PROXY: a CGI program gets that name from a request's "Proxy:" header.
  const std::string proxy = scheme == "https" ? FirstSet({"https_proxy", "HTTPS_PROXY"}) : FirstSet({"http_proxy"});
  return proxy.empty() ? FirstSet({"all_proxy", "ALL_PROXY"}) : proxy;
}

// A name that the resolver may map to loopback; an address literal was judged already.
bool IsName(const std::string& host) { return !host.empty() && host.front() != '[' && host.find_first_not_of("0123456789.") != std::string::npos; }

constexpr long kDefaultLookupMs = 10000;

ProxyChoice Skipped(std::string why) { return {"", "", std::move(why)}; }

}  // namespace

std::string WithoutCredentials(const std::string& proxy) {
  const CurlUrl url(curl_url());
  if (!url) return {};
  if (curl_url_set(url.get(), CURLUPART_URL, proxy.c_str(), CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK)
    return {};
  if (curl_url_set(url.get(), CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_OPTIONS, nullptr, 0) != CURLUE_OK)
    return {};
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  const bool read = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                    curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
  (void)curl_url_get(url.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
  // libcurl allocates these strings. Owning them before the check frees a scheme that was read
  // even when the host was not.
  const CurlText ownedScheme(scheme), ownedHost(host), ownedPort(port);
  if (!read) return {};
  return std::string(scheme) + "://" + host + (port != nullptr ? ":" + std::string(port) : "");
}

ProxyChoice ChooseProxy(const std::string& url, const QORHttpSettings& settings) {
  QORHttpUrlParts parts;
  if (!QORHttpSplitUrl(url.c_str(), parts)) return {};
  const bool explicitProxy = !settings.proxy.empty();
  const std::string proxy = explicitProxy ? settings.proxy : EnvironmentProxy(parts.scheme);
  if (proxy.empty()) return {};
  const std::string noProxy = !settings.noProxy.empty() ? settings.noProxy : FirstSet({"no_proxy", "NO_PROXY"});
  if (InNoProxyList(parts.host, noProxy)) return Skipped("in the no-proxy list");
  if (!explicitProxy && IsLoopbackHost(parts.host)) return Skipped("loopback host");
  // Only now is the name worth a lookup: a proxy would otherwise serve it.
  const long lookupMs = settings.connectTimeoutMs > 0 ? settings.connectTimeoutMs : kDefaultLookupMs;
  if (!explicitProxy && IsName(parts.host) && ResolvesOnlyToLoopback(parts.host, lookupMs))
    return Skipped("loopback host (by its addresses)");
  return {proxy, WithoutCredentials(proxy), ""};
}

}  // namespace qor::http
