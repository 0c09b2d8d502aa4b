#pragma once
// Test doubles for the readers and writers: input lines from a string, output
// records into a list.

#include <string>
#include <string_view>
#include <vector>

#include "textio/line_source.hpp"
#include "textio/record_sink.hpp"

namespace wgindex::testing {

// Reads a string as a unit reads a file: lines end at LF; a CR ends the line and
// whatever follows it up to the LF is dropped; a last line without LF is a line.
class StringSource final : public LineSource {
 public:
  explicit StringSource(std::string text) : text_(std::move(text)) {}
  int next() override;
  int peek() override;
  void finishLine() override;
  // What has not been read yet (for checking where a statement stopped).
  std::string rest() const { return text_.substr(pos_); }

 private:
  std::string text_;
  std::size_t pos_ = 0;
  bool inLine_ = false;
};

class CaptureSink final : public RecordSink {
 public:
  void putRecord(std::string_view record) override { records.emplace_back(record); }
  std::vector<std::string> records;
};

}  // namespace wgindex::testing
