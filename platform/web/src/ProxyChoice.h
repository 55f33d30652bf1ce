// Which proxy, if any, an exchange goes through, decided here rather than by libcurl so
// that the exchange can say which one served or why none did.
//
// A proxy from the settings serves every host, loopback included, unless the no-proxy list
// names it. Otherwise the environment's, as curl reads it (http_proxy for http,
// https_proxy / HTTPS_PROXY for https, then all_proxy / ALL_PROXY), with the settings' or
// the environment's no-proxy list; an environment proxy never serves a loopback host, nor
// a name that resolves to loopback addresses only.
#pragma once

#include <string>

#include "QORHttpSettings.h"

namespace qor::http {

struct ProxyChoice {
  // For libcurl: the proxy, credentials and all; empty: reach the host directly.
  std::string proxy;
  // The proxy without its credentials, for people; empty when direct.
  std::string shown;
  // Why a proxy that was set does not serve this host; empty when none was set or it serves.
  std::string skipped;
};

ProxyChoice ChooseProxy(const std::string& url, const QORHttpSettings& settings);

// `proxy` as scheme://host:port with no user name or password; empty when it cannot be read.
std::string WithoutCredentials(const std::string& proxy);

}  // namespace qor::http
