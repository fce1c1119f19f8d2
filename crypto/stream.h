// A small byte-stream interface for the cipher file routines, with a file
// stream over a descriptor of the file-access layer and a memory stream.
//
// NOT USED BY THE PROGRAMS: only the DES file routines (des_file.h) read and
// write streams. It lives in the library tollvane_crypto_files, which only
// the tests and the fuzz targets link.
//
// Sizes and positions are 64-bit. `Read` answers how many bytes it delivered
// (0 when the read fails or the stream is at its end); `Write` stores all the
// bytes or raises EStreamError: a short or failed write is never ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_access.h"

namespace tollvane {

class TStream {
 public:
  virtual ~TStream() = default;
  virtual std::int64_t Size() const = 0;
  virtual std::int64_t Position() const = 0;
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual void Write(const void* buffer, std::size_t count) = 0;
};

// A file opened for reading (`fmOpenRead`) or created for writing (`fmCreate`).
// Opening raises EFOpenError, creating raises EFCreateError, each naming the
// path as passed, with the system's error number. The file is closed when the
// stream is destroyed.
class TFileStream : public TStream {
 public:
  enum TMode { fmOpenRead, fmCreate };
  TFileStream(const std::string& fileName, TMode mode);

  std::int64_t Size() const override;
  std::int64_t Position() const override;
  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;

 private:
  TFileHandle file_;
  std::string fileName_;
  std::int64_t position_ = 0;
};

// A stream over bytes held in memory; it grows as it is written.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::int64_t Size() const override;
  std::int64_t Position() const override;
  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;

  void Seek(std::int64_t position);
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace tollvane
