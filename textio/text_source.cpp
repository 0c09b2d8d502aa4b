/*
 * Hands out a string character by character; next() does all the moving, and peek() calls it, then
 * restores the three fields it may change.
 */
#include "textio/text_source.hpp"

namespace wgindex {

int TextSource::peek() {
  const std::size_t savedPos = pos_;
  const bool savedInLine = inLine_;
  const int savedLine = lineNumber_;
  const int c = next();
  pos_ = savedPos;
  inLine_ = savedInLine;
  lineNumber_ = savedLine;
  return c;
}

int TextSource::next() {
  if (!inLine_) {
    if (pos_ >= text_.size()) return END_OF_INPUT;
    inLine_ = true;
    ++lineNumber_;
  }
  if (pos_ >= text_.size()) {
    inLine_ = false;
    return END_OF_LINE;
  }
  const char c = text_[pos_];
  if (c == '\n' || c == '\r') {
    // In "ab\rcd\nef" the CR at 2 finds the LF at 5, so "cd" is dropped and reading resumes at 6.
    const std::size_t lineFeed = c == '\n' ? pos_ : text_.find('\n', pos_);
    pos_ = lineFeed == std::string::npos ? text_.size() : lineFeed + 1;
    inLine_ = false;
    return END_OF_LINE;
  }
  ++pos_;
  return static_cast<unsigned char>(c);
}

void TextSource::finishLine() {
  if (!inLine_) return;
  // Stops without an LF too, since next() ends an open line at the end of the text.
  while (next() != END_OF_LINE) {
  }
}

}  // namespace wgindex
