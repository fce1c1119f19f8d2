// File streams over the file-access layer, and memory streams.
#include "crypto/stream.h"

#include <algorithm>
#include <cerrno>

#include "crypto/exceptions.h"

namespace tollvane {

// A throw from this constructor skips the stream's destructor but still destroys the members
// already built, so `file_` is released on the failure paths too.
TFileStream::TFileStream(const std::string& fileName, TMode mode) : fileName_(fileName) {
  int error = 0;
  if (mode == fmOpenRead) {
    file_ = OpenForReading(fileName, error);
    // A folder opens for reading on POSIX but is no file to read.
    TFileInfo info;
    // Each step runs only while `error` is 0, so the first failure is the one reported.
    if (error == 0) error = InspectFile(file_.Get(), info);
    if (error == 0 && info.IsFolder) error = EISDIR;
    if (error != 0) throw EFOpenError(fileName, error);
  } else {
    file_ = CreateOrTruncate(fileName, error);
    if (error != 0) throw EFCreateError(fileName, error);
  }
}

// Asks the system on each call, so the size follows what has been written so far.
std::int64_t TFileStream::Size() const {
  TFileInfo info;
  if (const int error = InspectFile(file_.Get(), info)) {
    throw EStreamError("Cannot read the size of file " + fileName_ + ": " + ErrorText(error),
                       error);
  }
  return info.Size;
}

std::int64_t TFileStream::Position() const { return position_; }

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  std::size_t done = 0;
  ReadFull(file_.Get(), buffer, count, done);  // a failure delivers what arrived
  position_ += static_cast<std::int64_t>(done);
  return done;
}

void TFileStream::Write(const void* buffer, std::size_t count) {
  const int error =
      WriteAll(file_.Get(), std::string_view(static_cast<const char*>(buffer), count));
  if (error != 0) {
    throw EStreamError("Cannot write file " + fileName_ + ": " + ErrorText(error), error);
  }
  // Reached only when all bytes were stored; a write that throws leaves the position as it was.
  position_ += static_cast<std::int64_t>(count);
}

std::int64_t TMemoryStream::Size() const { return static_cast<std::int64_t>(bytes_.size()); }

std::int64_t TMemoryStream::Position() const { return static_cast<std::int64_t>(position_); }

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  // Seek may leave the position past the end; without this test the unsigned subtraction below
  // would wrap.
  if (position_ >= bytes_.size()) return 0;
  // With 10 bytes and position 8, a request for 8 delivers 2.
  const std::size_t n = std::min(count, bytes_.size() - position_);
  std::copy_n(bytes_.data() + position_, n, static_cast<std::uint8_t*>(buffer));
  position_ += n;
  return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
  // An empty write must not grow the stream, even after a seek past the end.
  if (count == 0) return;
  // Grows only when the write passes the end, filling any gap with zeros: 4 bytes, Seek(6) and a
  // write of 2 give 8 bytes, with bytes 4 and 5 zero.
  if (bytes_.size() < position_ + count) bytes_.resize(position_ + count);
  std::copy_n(static_cast<const std::uint8_t*>(buffer), count, bytes_.data() + position_);
  position_ += count;
}

void TMemoryStream::Seek(std::int64_t position) {
  // A negative position becomes 0 before the cast, which would otherwise make it huge. There is no
  // upper limit.
  position_ = static_cast<std::size_t>(std::max<std::int64_t>(position, 0));
}

}  // namespace tollvane
