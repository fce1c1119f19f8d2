// The read loops of the file-access layer, the same on every system: they
// stand on ReadSome.
#include <algorithm>
#include <cerrno>

#include "platform/file_access.h"

namespace tollvane {

int ReadFull(int fd, void* buffer, std::size_t count, std::size_t& got) {
  auto* out = static_cast<char*>(buffer);
  got = 0;
  while (got < count) {
    std::size_t n = 0;
    if (const int error = ReadSome(fd, out + got, count - got, n)) return error;
    if (n == 0) break;
    got += n;
  }
  return 0;
}

int ReadToEnd(int fd, std::string& out, std::size_t limit) {
  constexpr std::size_t kChunk = 64 * 1024;
  const std::size_t start = out.size();
  for (;;) {
    const std::size_t read = out.size() - start;
    // One byte beyond the limit tells "more than the limit" from "exactly it".
    const std::size_t room = limit - std::min(limit, read);
    const std::size_t want =
        std::min(kChunk, room == std::numeric_limits<std::size_t>::max() ? room : room + 1);
    const std::size_t old = out.size();
    out.resize(old + want);
    std::size_t n = 0;
    const int error = ReadSome(fd, out.data() + old, want, n);
    out.resize(old + n);
    if (error != 0) return error;
    if (out.size() - start > limit) return EFBIG;
    if (n == 0) return 0;
  }
}

}  // namespace tollvane
