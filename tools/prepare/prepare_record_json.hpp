#pragma once
// prepare.json: the record of one preparation, as one JSON object, for people
// and for the tools that read the run afterwards.
//
// The keys, their units and the record's format are prepare.json's contract
// with stored runs and scripts: runfiles/prepare_record.hpp.

#include <string>

#include "runfiles/run_description.hpp"
#include "tools/advise/advice.hpp"
#include "tools/prepare/prepare_line.hpp"

namespace wgindex::prepare {

std::string prepareRecordJson(const PreparedLine& line, const runfiles::RunDescription& run,
                              const advise::Advice& advice);

}  // namespace wgindex::prepare
