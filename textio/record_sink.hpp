#pragma once
// Where finished output records go: a unit, or a test's capture. A record is
// handed over complete, as its characters without a line end.

#include <string_view>

namespace wgindex {

class RecordSink {
 public:
  virtual void putRecord(std::string_view record) = 0;

 protected:
  ~RecordSink() = default;
};

}  // namespace wgindex
