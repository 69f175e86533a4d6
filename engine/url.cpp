/*
 * Takes the scheme and host out of a URL by plain text search and builds two checks on them, for
 * https and for http to the local machine. Both parts come back in lower case, and an empty string
 * means the URL was not accepted.
 */
#include "engine/url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace engine {

namespace {
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}
}  // namespace

std::string UrlScheme(std::string_view url) {
    size_t sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0) return {};
    std::string_view scheme = url.substr(0, sep);
    for (char c : scheme)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return {};
    return Lower(scheme);
}

std::string UrlHost(std::string_view url) {
    size_t sep = url.find("://");
    if (sep == std::string_view::npos) return {};
    std::string_view rest = url.substr(sep + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (rest.find('@') != std::string_view::npos) return {};  // user information hides the real host
    // An IPv6 literal has colons of its own, so its end is the bracket, not the first colon:
    // "[::1]:8080" gives "::1".
    if (!rest.empty() && rest.front() == '[') {
        size_t close = rest.find(']');
        if (close == std::string_view::npos) return {};
        return Lower(rest.substr(1, close - 1));
    }
    return Lower(rest.substr(0, rest.find(':')));
}

bool IsHttpsUrl(std::string_view url) { return UrlScheme(url) == "https" && !UrlHost(url).empty(); }

bool IsLoopbackHttpUrl(std::string_view url) {
    if (UrlScheme(url) != "http") return false;
    std::string host = UrlHost(url);
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace engine
