#include "NoProxyList.h"

#include <arpa/inet.h>

#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

#include "QORAsciiCase.h"

namespace qor::http {

namespace {

// An address in network order: 4 bytes or 16.
struct Address {
  std::array<unsigned char, 16> bytes{};
  int bits = 0;
};

std::string_view Unbracketed(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

std::optional<Address> ParseAddress(std::string_view text) {
  const std::string copy(Unbracketed(text));
  Address address;
  if (inet_pton(AF_INET, copy.c_str(), address.bytes.data()) == 1) {
    address.bits = 32;
    return address;
  }
  if (inet_pton(AF_INET6, copy.c_str(), address.bytes.data()) == 1) {
    address.bits = 128;
    return address;
  }
  return std::nullopt;
}

bool SamePrefix(const Address& a, const Address& b, int bits) {
  const int whole = bits / 8;
  if (std::memcmp(a.bytes.data(), b.bytes.data(), static_cast<std::size_t>(whole)) != 0) return false;
  if (bits % 8 == 0) return true;
  const auto mask = static_cast<unsigned char>(0xff << (8 - bits % 8));
  return (a.bytes[whole] & mask) == (b.bytes[whole] & mask);
}

// An entry that is an address, with or without a prefix length.
bool AddressMatches(const Address& host, std::string_view entry) {
  const auto slash = entry.find('/');
  const std::optional<Address> network = ParseAddress(entry.substr(0, slash));
  if (!network || network->bits != host.bits) return false;
  int bits = network->bits;
  if (slash != std::string_view::npos) {
    const std::string_view length = entry.substr(slash + 1);
    const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), bits);
    if (error != std::errc() || end != length.data() + length.size() || bits < 0 || bits > network->bits)
      return false;
  }
  return SamePrefix(host, *network, bits);
}

bool NameMatches(std::string_view host, std::string_view entry) {
  if (entry.starts_with('.')) entry.remove_prefix(1);
  if (entry.ends_with('.')) entry.remove_suffix(1);
  if (entry.empty() || entry.size() > host.size()) return false;
  if (!QOREqualsIgnoringAsciiCase(host.substr(host.size() - entry.size()), entry)) return false;
  return host.size() == entry.size() || host[host.size() - entry.size() - 1] == '.';
}

}  // namespace

bool InNoProxyList(std::string_view host, std::string_view list) {
  constexpr std::string_view kSeparators = ", \t";
  const auto first = list.find_first_not_of(kSeparators);
  if (first != std::string_view::npos && list.substr(first, list.find_last_not_of(kSeparators) - first + 1) == "*")
    return true;
  if (host.ends_with('.')) host.remove_suffix(1);
  const std::optional<Address> address = ParseAddress(host);
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t end = std::min(list.find_first_of(kSeparators, start), list.size());
    const std::string_view entry = list.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    if (address ? AddressMatches(*address, entry) : NameMatches(host, entry)) return true;
  }
  return false;
}

}  // namespace qor::http
