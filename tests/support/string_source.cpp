/*
 * Serves a string as characters and line-end events, with inLine_ marking an open line so that an
 * unterminated last line still yields END_OF_LINE before END_OF_INPUT.
 */
#include "tests/support/string_source.hpp"

namespace wgindex::testing {

int StringSource::peek() {
  const std::size_t saved = pos_;
  const bool savedInLine = inLine_;
  const int c = next();
  pos_ = saved;
  inLine_ = savedInLine;
  return c;
}

int StringSource::next() {
  if (!inLine_) {
    if (pos_ >= text_.size()) return END_OF_INPUT;
    inLine_ = true;
  }
  if (pos_ >= text_.size()) {
    inLine_ = false;
    return END_OF_LINE;
  }
  const char c = text_[pos_];
  if (c == '\n') {
    ++pos_;
    inLine_ = false;
    return END_OF_LINE;
  }
  if (c == '\r') {
    // Text between a CR and the next LF is dropped; without an LF, the rest of the input goes.
    const std::size_t lf = text_.find('\n', pos_);
    pos_ = lf == std::string::npos ? text_.size() : lf + 1;
    inLine_ = false;
    return END_OF_LINE;
  }
  ++pos_;
  return static_cast<unsigned char>(c);
}

void StringSource::finishLine() {
  // With no line open, reading on would swallow the next line.
  if (!inLine_) return;
  while (next() != END_OF_LINE) {
  }
}

}  // namespace wgindex::testing
