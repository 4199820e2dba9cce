// Z85 (ZeroMQ RFC 32): 4 bytes become 5 printable characters, safe inside JSON and JS strings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rotaly {

// Input length must be a multiple of 4; anything else gives std::nullopt.
std::optional<std::string> z85Encode(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> z85Decode(std::string_view text);

}  // namespace rotaly
