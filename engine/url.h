#pragma once
// Checks of web addresses before the client sends anything to them or opens them.
#include <string>
#include <string_view>

namespace engine {

// The scheme (lower-cased) before "://", empty when there is none.
std::string UrlScheme(std::string_view url);
// The host between "://" and the port, path, query or fragment (brackets of an IPv6 host
// removed), empty when there is none or it carries user information.
std::string UrlHost(std::string_view url);
// An "https://" address with a host.
bool IsHttpsUrl(std::string_view url);
// An "http://" address whose host is loopback: localhost, 127.0.0.0/8 or ::1.
bool IsLoopbackHttpUrl(std::string_view url);

}  // namespace engine
