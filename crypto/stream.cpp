// File streams over POSIX descriptors, and memory streams.
#include "crypto/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "crypto/exceptions.h"

namespace tollvane {

TFileStream::TFileStream(const std::string& fileName, TMode mode) : fileName_(fileName) {
  if (mode == fmOpenRead) {
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    // A folder opens for reading on POSIX but is no file to read.
    struct stat info;
    if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ < 0) throw EFOpenError(fileName);
  } else {
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EFCreateError(fileName);
  }
}

TFileStream::~TFileStream() { ::close(fd_); }

std::int64_t TFileStream::Size() const {
  struct stat info;
  if (::fstat(fd_, &info) != 0) {
    throw EStreamError("Cannot read the size of file " + fileName_ + ": " + std::strerror(errno));
  }
  return info.st_size;
}

std::int64_t TFileStream::Position() const { return position_; }

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of file, or a failure: deliver what arrived
    done += static_cast<std::size_t>(n);
  }
  position_ += static_cast<std::int64_t>(done);
  return done;
}

void TFileStream::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      position_ += static_cast<std::int64_t>(done);
      throw EStreamError("Cannot write file " + fileName_ + ": " +
                         (n < 0 ? std::strerror(errno) : "nothing was written"));
    }
    done += static_cast<std::size_t>(n);
  }
  position_ += static_cast<std::int64_t>(done);
}

std::int64_t TMemoryStream::Size() const { return static_cast<std::int64_t>(bytes_.size()); }

std::int64_t TMemoryStream::Position() const { return static_cast<std::int64_t>(position_); }

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (position_ >= bytes_.size()) return 0;
  const std::size_t n = std::min(count, bytes_.size() - position_);
  std::copy_n(bytes_.data() + position_, n, static_cast<std::uint8_t*>(buffer));
  position_ += n;
  return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  if (bytes_.size() < position_ + count) bytes_.resize(position_ + count);
  std::copy_n(static_cast<const std::uint8_t*>(buffer), count, bytes_.data() + position_);
  position_ += count;
}

void TMemoryStream::Seek(std::int64_t position) {
  position_ = static_cast<std::size_t>(std::max<std::int64_t>(position, 0));
}

}  // namespace tollvane
