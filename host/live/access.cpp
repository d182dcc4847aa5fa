#include "host/live/access.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace host::live {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// Whether a browser says the request comes from another site's page (a
// frame, a form, a script of it), which may not use the API even on
// loopback, where no key is asked for. Sec-Fetch-Site is "same-origin"
// for the panel's own pages and "none" for an address the user typed; a
// "same-site" page is never this one (a page of another port of this
// machine is the same site). Origin, when sent, must be the panel's own
// (`host` is the request's Host, already known to be this server).
// Requests that say neither (programs, not browsers) are not refused.
bool from_another_site(const AccessRequest& request, const std::string& host) {
  if (request.site != nullptr && std::strcmp(request.site, "same-origin") != 0 &&
      std::strcmp(request.site, "none") != 0)
    return true;
  return request.origin != nullptr && lower(request.origin) != "http://" + host;
}

}  // namespace

void Access::bind(int port, std::string key) {
  port_ = port;
  key_ = std::move(key);
}

void Access::allow(const std::string& name) { allowed_.push_back(lower(name)); }

// The request's Host must name this server (a page of a name made to point
// here is refused), and off loopback an API request carries the key. Page
// files need no key, so that a page without it can say how to get in.
std::optional<Refusal> Access::check(const AccessRequest& request) const {
  const std::string host = lower(request.host);
  bool known = std::any_of(allowed_.begin(), allowed_.end(), [&](const std::string& name) {
    return host == name || host == name + ":" + std::to_string(port_);
  });
  // The address the connection came to, so that a wildcard bind takes each
  // of this machine's addresses.
  if (!known && !request.local_address.empty()) {
    const std::vector<std::string> own = own_hosts(request.local_address, port_);
    known = std::find(own.begin(), own.end(), host) != own.end();
  }
  if (!known) return Refusal{403, "this panel answers only to its own address (see --allow-host)"};
  if (!request.path.starts_with("/api/")) return std::nullopt;
  if (from_another_site(request, host))
    return Refusal{403, "this panel answers only its own pages, not another site's"};
  if (key_.empty()) return std::nullopt;
  if (request.key == nullptr || !same_key(request.key, key_))
    return Refusal{403, "this panel needs its key: open the address panel serve printed, with its ?key="};
  return std::nullopt;
}

bool is_loopback(const std::string& address) {
  return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.") ||
         address == "localhost";
}

// The address itself, and on loopback its other names too.
std::vector<std::string> own_hosts(const std::string& address, int port) {
  std::vector<std::string> names;
  if (is_loopback(address)) names = {"localhost", "127.0.0.1", "[::1]"};
  std::string own = address.starts_with("::ffff:") ? address.substr(7) : address;
  names.push_back(own.find(':') != std::string::npos ? "[" + own + "]" : own);
  std::vector<std::string> hosts;
  for (const std::string& name : names) {
    hosts.push_back(name + ":" + std::to_string(port));
    if (port == 80) hosts.push_back(name);  // a browser leaves the default port out
  }
  return hosts;
}

std::string random_key() {
  unsigned char bytes[24];
  for (size_t got = 0; got < sizeof bytes;) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno != EINTR) throw std::runtime_error("cannot read the system's random source");
    if (n > 0) got += size_t(n);
  }
  static const char* digits = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += digits[b >> 4];
    key += digits[b & 15];
  }
  return key;
}

// So that answers cannot be timed to guess the key a character at a time.
bool same_key(const std::string& given, const std::string& key) {
  unsigned char differ = given.size() == key.size() ? 0 : 1;
  for (size_t i = 0; i < key.size(); ++i) differ |= uint8_t(key[i] ^ (i < given.size() ? given[i] : 0));
  return differ == 0;
}

}  // namespace host::live
