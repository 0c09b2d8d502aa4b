#pragma once
// Test doubles for the readers and writers: input lines from a string (the
// readers' own in-memory source), output records into a list.

#include <string>
#include <string_view>
#include <vector>

#include "textio/record_sink.hpp"
#include "textio/text_source.hpp"

namespace wgindex::testing {

using StringSource = TextSource;

class CaptureSink final : public RecordSink {
 public:
  void putRecord(std::string_view record) override { records.emplace_back(record); }
  std::vector<std::string> records;
};

}  // namespace wgindex::testing
