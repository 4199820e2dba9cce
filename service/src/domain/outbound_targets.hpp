#pragma once
// Where the service may send requests on an organisation's behalf. An address typed into a
// setting must not reach the machine's own services or the private network behind it
// (request forgery): loopback, private, link-local (cloud metadata included), unspecified,
// multicast and reserved addresses are refused however they are spelt (decimal, hex, short
// IPv4 forms, IPv4-mapped IPv6), when saved and again before every attempt, and the request
// connects to the address that was checked. `allow_private` (--allow-private-targets, for
// local testing) admits loopback and private ranges, never link-local.

#include <string>

#include "util/result.hpp"

namespace rotaly::outbound {

constexpr std::size_t kMaxUrlLength = 2048;

struct Url {
    std::string text;  // trimmed, as stored
    std::string scheme;
    std::string host;  // without IPv6 brackets
    int port = 0;
};

// Trimmed, absolute http or https with a host, at most 2,048 characters.
Result<Url> parse_url(const std::string& text, const std::string& what);

// Refuses a host that is, or now resolves to, a forbidden address. A name that does not
// resolve (within two seconds) is accepted: it is checked again before each attempt.
Status check_on_save(const Url& url, bool allow_private);

// Resolves the host and answers the one address to connect to, refusing when any address
// it resolves to is forbidden.
Result<std::string> checked_address(const Url& url, bool allow_private);

// The rule on one numeric address (IPv4 or IPv6 text); false for text that is no address.
bool address_allowed(const std::string& numeric, bool allow_private);

}  // namespace rotaly::outbound
