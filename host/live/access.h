// Who may use the server. A request whose Host is not the server's own
// address (or a name given to allow()) is refused: a page of a name made to
// point here cannot use it. Nor can another site's page open in the same
// browser: the API refuses what a browser marks as coming from one (its
// Sec-Fetch-Site, or an Origin not this panel's). Bound beyond loopback, the
// API (not the page files) needs the access key, as the X-Panel-Key header
// or a `key` parameter, compared in a time that tells nothing of it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host::live {

// What a request says that decides whether it is served; null where it
// does not say.
struct AccessRequest {
  std::string host;              // its Host header, empty without one
  std::string path;              // decoded
  std::string local_address;     // numeric: the address the connection came to
  const char* site = nullptr;    // Sec-Fetch-Site
  const char* origin = nullptr;  // Origin
  const char* key = nullptr;     // X-Panel-Key, else the `key` parameter
};

// Why a request is refused: the status to answer and one line.
struct Refusal {
  int status;
  std::string message;
};

class Access {
 public:
  // The server bound at `port`; `key` empty where none is needed (loopback).
  void bind(int port, std::string key);
  // A Host name the server answers to besides its address, with or without the port.
  void allow(const std::string& name);
  const std::string& key() const { return key_; }

  std::optional<Refusal> check(const AccessRequest& request) const;

 private:
  int port_ = 0;
  std::string key_;
  std::vector<std::string> allowed_;  // lower case
};

bool is_loopback(const std::string& address);
// A fresh key from the system's random source, as 48 hex digits.
std::string random_key();
// Whether `given` is `key`, in a time that depends only on the lengths.
bool same_key(const std::string& given, const std::string& key);
// The Host values a browser sends for numeric `address` and `port`.
std::vector<std::string> own_hosts(const std::string& address, int port);

}  // namespace host::live
