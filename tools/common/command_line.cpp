#include "tools/common/command_line.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "tools/common/number_text.hpp"
#include "tools/common/output_file.hpp"
#include "tools/tool_errors.hpp"

namespace wgindex::tools {
namespace {

bool isOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

bool asksForHelp(const std::string& argument) { return argument == "-h" || argument == "--help"; }

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& names, const char* last) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? std::string(" ") + last + " " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

CommandLine::CommandLine(std::string tool, std::string_view help) : tool_(std::move(tool)), help_(help) {}

void CommandLine::declare(Option option) { options_.push_back(std::move(option)); }

void CommandLine::flag(const std::string& name, std::function<void()> given) {
  declare({name, Kind::Flag, std::move(given), {}, Presence::Optional, {}});
}

void CommandLine::flag(const std::string& name, bool& given) {
  flag(name, [&given] { given = true; });
}

void CommandLine::valued(const std::string& name, ReadValue read, Presence presence) {
  declare({name, Kind::Valued, {}, std::move(read), presence, {}});
}

void CommandLine::positional(const std::string& name, std::function<void(const std::string&)> read,
                             Presence presence) {
  positionals_.push_back({name, std::move(read), presence});
}

void CommandLine::synonym(const std::string& option, const std::string& positional) {
  declare({option, Kind::Synonym, {}, {}, Presence::Optional, positional});
}

const CommandLine::Option* CommandLine::find(const std::string& name) const {
  const auto o = std::find_if(options_.begin(), options_.end(), [&](const Option& d) { return d.name == name; });
  return o == options_.end() ? nullptr : &*o;
}

CommandLine::Positional* CommandLine::findPositional(const std::string& name) {
  const auto p = std::find_if(positionals_.begin(), positionals_.end(), [&](const Positional& d) { return d.name == name; });
  return p == positionals_.end() ? nullptr : &*p;
}

void CommandLine::fill(Positional& slot, const std::string& value) {
  if (slot.given) throw UsageError(slot.name + " is given twice");
  slot.given = true;
  given_.insert(slot.name);
  slot.read(value);
}

// The required positionals are filled first, so that an optional one never
// takes the place of a required one that follows it.
void CommandLine::takeBare(const std::string& value) {
  for (const Presence presence : {Presence::Required, Presence::Optional}) {
    for (Positional& slot : positionals_) {
      if (slot.presence == presence && !slot.given) return fill(slot, value);
    }
  }
  throw UsageError("unexpected argument '" + value + "'");
}

void CommandLine::requireComplete() const {
  std::vector<std::string> missing;
  for (const Positional& slot : positionals_) {
    if (slot.presence == Presence::Required && !slot.given) missing.push_back(slot.name);
  }
  if (!missing.empty()) throw UsageError("missing " + listed(missing, "and"));
  for (const Option& o : options_) {
    if (o.presence == Presence::Required && !given(o.name)) throw UsageError("missing " + o.name);
  }
}

bool CommandLine::read(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (asksForHelp(a)) {
      writeStandardOutput(help_);
      return false;
    }
    if (a == "--version") {
      writeStandardOutput(tool_ + " " + WGINDEX_VERSION + "\n");
      return false;
    }
    if (!isOption(a)) {
      arguments_.emplace_back(a, Role::Positional);
      takeBare(a);
      continue;
    }
    arguments_.emplace_back(a, Role::Name);
    const Option* o = find(a);
    if (o == nullptr) throw UsageError("unknown option '" + a + "'");
    if (!given_.insert(a).second) throw UsageError(a + " is given twice");
    if (o->kind == Kind::Flag) {
      o->flag();
      continue;
    }
    if (i + 1 >= arguments.size()) throw UsageError(a + " needs a value");
    const std::string& value = arguments[++i];
    arguments_.emplace_back(value, Role::Value);
    if (o->kind == Kind::Valued) {
      o->read(a, value);
    } else if (Positional* slot = findPositional(o->positional)) {
      fill(*slot, value);
    } else {
      throw std::logic_error(a + " is declared a synonym of " + o->positional + ", which is not declared");
    }
  }
  requireComplete();
  return true;
}

bool CommandLine::given(std::string_view name) const { return given_.contains(name); }

std::vector<std::string> CommandLine::argumentsWithout(std::initializer_list<std::string_view> options) const {
  std::vector<std::string> kept;
  bool leftOut = false;  // the option before was left out: its value goes with it
  for (const auto& [text, role] : arguments_) {
    const bool named = role == Role::Name && std::find(options.begin(), options.end(), text) != options.end();
    if (!named && !(leftOut && role == Role::Value)) kept.push_back(text);
    leftOut = named;
  }
  return kept;
}

void runDirectory(CommandLine& line, std::filesystem::path& directory, RunDirectory use) {
  line.positional(
      "DIR", [&directory](const std::string& value) { directory = nonEmpty("DIR", value, "a directory"); },
      use == RunDirectory::Made ? Presence::Required : Presence::Optional);
}

double finiteNumber(const std::string& option, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
    throw UsageError(option + " needs a finite number, not '" + text + "'");
  }
  return v;
}

double numberAbove(const std::string& option, const std::string& text, double bound) {
  const double v = finiteNumber(option, text);
  requireAbove(option, v, bound);
  return v;
}

long long wholeNumber(const std::string& option, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE) {
    throw UsageError(option + " needs a whole number, not '" + text + "'");
  }
  return v;
}

long long wholeNumberWithin(const std::string& option, const std::string& text, long long lo, long long hi) {
  const long long v = wholeNumber(option, text);
  requireWithin(option, v, lo, hi);
  return v;
}

std::vector<std::string> commaList(const std::string& option, const std::string& text, std::size_t count) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) parts.push_back(part);
  // getline drops an empty last part.
  if (!text.empty() && text.back() == ',') parts.push_back("");
  if (parts.size() != count) {
    throw UsageError(option + " needs " + std::to_string(count) + " comma-separated values, not '" + text + "'");
  }
  return parts;
}

std::size_t choice(const std::string& option, const std::string& text, const std::vector<std::string_view>& words) {
  const auto w = std::find(words.begin(), words.end(), text);
  if (w != words.end()) return static_cast<std::size_t>(w - words.begin());
  const std::vector<std::string> names(words.begin(), words.end());
  throw UsageError(option + " needs " + listed(names, "or") + ", not '" + text + "'");
}

const std::string& nonEmpty(const std::string& option, const std::string& text, std::string_view what) {
  if (text.empty()) throw UsageError(option + " needs " + std::string(what) + ", not ''");
  return text;
}

void requireAbove(const std::string& option, double value, double bound) {
  if (!(value > bound)) {
    throw UsageError(option + " must be above " + shownNumber(bound) + ", not " + shownNumber(value));
  }
}

void requireWithin(const std::string& option, long long value, long long lo, long long hi) {
  if (value < lo || value > hi) {
    throw UsageError(option + " must lie between " + std::to_string(lo) + " and " + std::to_string(hi) + ", not " +
                     std::to_string(value));
  }
}

}  // namespace wgindex::tools
