#pragma once
// The lines of a text held in memory, as the readers see a file unit: LF ends
// a line; a CR also ends it and whatever follows up to the LF is dropped; a
// last line without LF is a line. Counts the lines begun, so that a failed
// read can name its line.

#include <string>

#include "textio/line_source.hpp"

namespace wgindex {

class TextSource final : public LineSource {
 public:
  explicit TextSource(std::string text) : text_(std::move(text)) {}

  int next() override;
  int peek() override;
  void finishLine() override;

  // The number of the line read last (1 for the first), 0 before any.
  int lineNumber() const { return lineNumber_; }
  // What has not been read yet.
  std::string rest() const { return text_.substr(pos_); }

 private:
  std::string text_;
  std::size_t pos_ = 0;
  bool inLine_ = false;
  int lineNumber_ = 0;
};

}  // namespace wgindex
