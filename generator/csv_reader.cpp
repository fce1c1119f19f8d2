/*
 * Splits a CSV text into records with one cursor, at_, that only moves forward: each call to Next
 * starts where the last one stopped and ends past the record's line break. The separator is
 * settled from the header in the constructor, before any record is read. A syntax fault is noted
 * in the record and does not stop it, so its values are still counted to the end.
 */
#include "generator/csv_reader.h"

namespace tollvane {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kTextAfterQuote = "has text after its closing quote";
constexpr std::string_view kQuoteNotClosed = "opens a quote that is never closed";

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The separator of the header at the start of `text`.
char FindSeparator(std::string_view text) {
  // A doubled quote flips this twice and so changes nothing: in "a;""b",c the semicolon is passed
  // over and the comma is returned.
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ',' || c == ';')) {
      return c;
    } else if (!quoted && IsLineBreak(c)) {
      break;
    }
  }
  return ',';
}

}  // namespace

TCsvReader::TCsvReader(std::string_view text) : text_(text) {
  if (text_.starts_with(kUtf8Bom)) text_.remove_prefix(kUtf8Bom.size());
  separator_ = FindSeparator(text_);
}

bool TCsvReader::Next(TCsvRecord& record, std::size_t keep) {
  if (at_ >= text_.size()) return false;
  record.Row = ++row_;
  record.Values.clear();
  record.ValueCount = 0;
  record.FirstNotKept = -1;
  record.FaultValue = -1;
  record.Fault = {};
  record.QuoteNotClosed = false;
  record.OpenQuoteValue = -1;
  // ValueCount is raised only when a value is done, so here it is the index of the value being
  // read.
  const auto fault = [&record](std::string_view why) {
    if (record.FaultValue >= 0) return;
    record.FaultValue = static_cast<int>(record.ValueCount);
    record.Fault = why;
  };
  std::string value;
  for (;;) {
    const bool kept = record.ValueCount < keep;
    bool empty = true;
    value.clear();
    const bool quoted = at_ < text_.size() && text_[at_] == '"';
    if (quoted) {
      for (++at_;; ++at_) {
        if (at_ >= text_.size()) {
          fault(kQuoteNotClosed);
          record.QuoteNotClosed = true;
          record.OpenQuoteValue = static_cast<int>(record.ValueCount);
          break;
        }
        if (text_[at_] == '"') {
          if (at_ + 1 >= text_.size() || text_[at_ + 1] != '"') {
            ++at_;
            break;
          }
          ++at_;  // "" stands for one quote
        }
        empty = false;
        if (kept) value += text_[at_];
      }
    }
    // An unquoted value, or what follows a closing quote.
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] != separator_ && !IsLineBreak(text_[at_])) ++at_;
    // For "ab"c the cursor stands on c after the closing quote: the value becomes abc and the
    // fault is set.
    if (quoted && at_ > start) fault(kTextAfterQuote);
    if (at_ > start) empty = false;
    if (kept) {
      value.append(text_.substr(start, at_ - start));
      record.Values.push_back(value);
    } else if (!empty && record.FirstNotKept < 0) {
      record.FirstNotKept = static_cast<int>(record.ValueCount);
    }
    ++record.ValueCount;
    if (at_ >= text_.size()) return true;
    // A separator always leads to another value, so a text ending in "a," gives two values there,
    // the second empty.
    if (text_[at_] == separator_) {
      ++at_;
      continue;
    }
    if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
    ++at_;
    return true;
  }
}

}  // namespace tollvane
