// QORHashText: a fast hash of a text for open-addressing tables keyed on ids.
//
// Eight bytes at a time, one multiply each, then a full mix: ids of 32 bytes hash in a few
// nanoseconds, and every bit of the text reaches the low bits that pick a slot. Not for
// anything that an adversary's choice of texts could slow down on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

inline uint32_t QORHashText(std::string_view text) {
  const auto word = [&text](std::size_t at, std::size_t count) {
    uint64_t w = 0;
    std::memcpy(&w, text.data() + at, count);
    return w;
  };
  uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) h = (h ^ word(at, 8)) * 0xFF51AFD7ED558CCDull;
  if (at < text.size()) h = (h ^ word(at, text.size() - at)) * 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return static_cast<uint32_t>(h);
}
