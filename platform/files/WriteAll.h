#pragma once

#include <cstddef>

namespace zorv::files {

// Writes every byte to the descriptor, going on after a signal and after a
// short write; false on any other failure (errno says which).
bool writeAll(int fd, const void* data, std::size_t size);

}  // namespace zorv::files
