// Reading and writing the system's text files, with the text conventions done
// explicitly (the platform has no text mode):
//   - reading drops every CR byte wherever it stands, and the first Ctrl-Z
//     (0x1A) ends the text of the file;
//   - writing stores every LF as CR LF and every other byte unchanged.
// Reading also tells what these rules took away without a sign: the bytes
// after a Ctrl-Z, where any of them is text, and (line by line) a CR that
// stood inside a line rather than before its LF or at the end of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/file_access.h"

namespace tollvane {

// Where the first Ctrl-Z of a file ended its text early: followed by bytes
// other than line ends (CR, LF) and further Ctrl-Z bytes, which pad a file to
// a whole record. None (At 0) when nothing but those follows it.
struct TCtrlZCut {
  std::uint64_t At = 0;       // the Ctrl-Z's byte in the file, counted from 1; 0: no cut
  std::uint64_t Ignored = 0;  // the bytes after it, all of them
};

// Reads the whole text of the regular file `path`, of at most `limit` bytes.
// 0, or the system's error number when it cannot be opened or read; EISDIR
// for a folder, EINVAL for anything else that is no regular file (a FIFO is
// not waited on), EFBIG when it holds more than `limit` bytes, of which no
// more than `limit` + 1 are read. `text` is then empty. `cut`, if given,
// says where a Ctrl-Z cut the text (TCtrlZCut).
int ReadTextFile(const std::string& path, std::string& text, std::size_t limit,
                 TCtrlZCut* cut = nullptr);

// Appends `text` to `out` with every LF stored as CR LF.
void AppendAsCrLf(std::string& out, std::string_view text);

// Reads a text file line by line, whole lines whatever their length, holding
// one line at a time. A line longer than `maxLineLength` bytes (its LF not
// counted) is reported as too long and skipped without being held whole.
// After its first Ctrl-Z it reads the rest of the file to its end, holding
// none of it, to tell whether text was cut there (CtrlZCut).
class TTextLineReader {
 public:
  static constexpr std::size_t kDefaultMaxLineLength = std::size_t{1} << 20;

  explicit TTextLineReader(std::size_t maxLineLength = kDefaultMaxLineLength);

  // False when the file cannot be opened for reading; Error() says why.
  bool Open(const std::string& path);
  // Reads standard input instead of a file.
  bool OpenStandardInput();
  // The system's error number of a failed Open or read; 0 if none.
  int Error() const { return error_; }
  // The permission bits of the open file (RegularFilePermissions): EINVAL
  // when it is no regular file (a pipe, a FIFO).
  int Permissions(unsigned& permissions) const {
    return RegularFilePermissions(file_.Get(), permissions);
  }
  // The group of the open file (FileGroup).
  long Group() const { return FileGroup(file_.Get()); }
  // The size of the file when it was opened; 0 for a pipe or a terminal.
  std::uint64_t Size() const { return size_; }
  // The bytes of the file that the lines returned so far took, as read (CR
  // bytes included); it can run ahead by the CR bytes of one read.
  std::uint64_t BytesRead() const { return bytesRead_ - (buffer_.size() - begin_); }

  enum TResult { lrLine, lrTooLong, lrEnd, lrError };
  // The next line with its LF, if it has one. lrEnd after the last line;
  // lrError when a read fails (a folder, an I/O error).
  TResult Next(std::string& line);

  // Whether the line Next gave last held a CR inside it (one not followed,
  // after any further CRs, by its LF or the end of the text), now dropped.
  bool LineHeldCR() const { return lineHeldCR_; }
  // Where a Ctrl-Z cut the text; known once Next has given lrEnd.
  const TCtrlZCut& CtrlZCut() const { return cut_; }

 private:
  bool Fill();
  std::size_t Clean(std::size_t from, std::size_t end);
  void TakeCRMarks(std::uint64_t lineStart, std::uint64_t lineEnd);
  void ReadPastCtrlZ();

  TFileHandle file_;
  int error_ = 0;
  std::size_t maxLineLength_;
  std::string buffer_;
  std::size_t begin_ = 0;  // first unread byte of buffer_
  bool eof_ = false;       // no more data: end of file or the first Ctrl-Z
  // Positions in the text as read (CR bytes dropped), counted from its start.
  std::uint64_t base_ = 0;             // of buffer_[0]
  std::uint64_t lineStart_ = 0;        // of the line being cleaned, behind the last LF
  bool pendingCR_ = false;             // the data read so far ends in CR bytes
  std::uint64_t pendingCRAt_ = 0;      // where they stood
  std::deque<std::uint64_t> crMarks_;  // where a CR inside a line stood, one a line at most
  bool lineHeldCR_ = false;
  // The Ctrl-Z and what follows it.
  std::uint64_t rawRead_ = 0;  // bytes read from the file before the current chunk
  std::uint64_t ctrlZAt_ = 0;  // counted from 1; 0: none yet
  std::uint64_t afterCtrlZ_ = 0;
  bool textAfterCtrlZ_ = false;
  bool pastCtrlZRead_ = false;
  TCtrlZCut cut_;
  std::uint64_t size_ = 0;
  std::uint64_t bytesRead_ = 0;  // read from the file, before the CR bytes are dropped
};

}  // namespace tollvane
