#include "testlib/hwconfig/nic_library.h"

#include <cstring>
#include <vector>

namespace hvxtest::nic {

std::string TextOfBuffer(const char* buffer, size_t size) {
  const void* nul = std::memchr(buffer, '\0', size);
  size_t length = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - buffer) : size;
  size_t first = 0;
  while (first < length && buffer[first] == ' ') ++first;
  while (length > first && buffer[length - 1] == ' ') --length;
  return std::string(buffer + first, length - first);
}

NameAnswer QueryName(uint32_t index) {
  // Blanks, as the library's callers have always prepared it, and a NUL that always ends it.
  std::vector<char> buffer(kTextBuffer + 1, ' ');
  buffer[kTextBuffer] = '\0';
  NameAnswer answer;
  answer.result = GetName(index, buffer.data());
  answer.name = TextOfBuffer(buffer.data(), buffer.size());
  return answer;
}

}  // namespace hvxtest::nic
