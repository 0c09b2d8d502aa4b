#include "tools/common/run_tool.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "tools/common/output_file.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::tools {
namespace {

constexpr int BAD_INPUT = 1;
constexpr int BAD_USAGE = 2;

// The reports use only what is already there: they must work when memory has
// run out.
int fail(const char* name, const char* message) {
  std::fprintf(stderr, "%s: %s\n", name, message);
  return BAD_INPUT;
}

// The body's status, unless what it wrote to standard output did not get there.
int finish(const char* name, int status) {
  if (standardOutputDelivered()) return status;
  if (errno != 0) {
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", name, std::strerror(errno));
  } else {
    std::fprintf(stderr, "%s: cannot write standard output\n", name);
  }
  return status == 0 ? BAD_INPUT : status;
}

}  // namespace

int runTool(const char* name, int argc, char** argv, const ToolBody& body) {
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return finish(name, body(arguments));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", name, e.what(), name);
    return BAD_USAGE;
  } catch (const std::bad_alloc&) {
    return fail(name, "not enough memory");
  } catch (const std::exception& e) {
    return fail(name, e.what());
  } catch (...) {
    return fail(name, "an unexpected failure");
  }
}

}  // namespace wgindex::tools
