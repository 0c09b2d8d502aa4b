#include "tools/common/option_values.hpp"

#include "tools/tool_errors.hpp"

namespace wgindex::tools {

const std::string& optionValue(const std::vector<std::string>& arguments, std::size_t& i) {
  if (i + 1 >= arguments.size()) throw UsageError(arguments[i] + " needs a value");
  return arguments[++i];
}

}  // namespace wgindex::tools
