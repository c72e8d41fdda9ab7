// Bytes in and out of a state file, for the state folder tests of every backend: a text's bytes,
// and what a file holds at a place as a text. Depends on the state folder's interface only.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/StateStore.h"

namespace tarvane {

inline std::span<const std::byte> bytesOf(const std::string& text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

// Up to `count` bytes from `from`; fewer where the file ends.
inline std::string read(StateFile& file, std::size_t from, std::size_t count) {
    std::string bytes(count, '\0');
    bytes.resize(file.read(from, std::as_writable_bytes(std::span(bytes.data(), bytes.size()))));
    return bytes;
}

}  // namespace tarvane
