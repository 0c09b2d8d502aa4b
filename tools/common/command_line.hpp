#pragma once
// The command line of every companion tool, read one way. A tool declares what
// it takes on a CommandLine; read() goes through the arguments in order,
// hands each value to its reader, and refuses everything else with a
// UsageError (tools/tool_errors.hpp), which runTool (run_tool.hpp) reports as
// "NAME: REFUSAL" and "Try 'NAME --help'." with exit status 2. A failure once
// the command line is read ends with status 1.
//
// What the arguments are:
//   an option      an argument of two or more characters that starts with '-'.
//                  A flag stands alone; a valued option takes the next
//                  argument as its value, whatever it holds ("--first-x -3").
//                  Each at most once, in any order, before, between or after
//                  the positional arguments.
//   a positional   every other argument ("-" and "" too), filling the declared
//                  positional arguments in their order, the required ones
//                  first. An option declared as a synonym of one (--dir for
//                  DIR) fills it as the bare argument would.
//   -h, --help     writes the tool's help text on standard output
//   --version      writes "NAME VERSION": the project's version, the one
//                  `wgindex --version` gives
//   The last three end the reading where they stand and read() returns false:
//   the tool answers status 0 without touching a file. What stood before them
//   was read, and may have been refused; what follows is not looked at.
//
// The refusals, the same words in every tool:
//   unknown option '--bogus'
//   --x is given twice
//   --x needs a value                  a valued option without one after it
//   unexpected argument 'TEXT'         a positional beyond those declared
//   DIR is given twice                 DIR both bare and through its synonym
//   missing SOURCE and DIR             every required positional not given
//   missing --lambda                   the first required option not given
//                                      (after the positionals are complete)
// and those of the value readers below, in two shapes:
//   OPTION needs WHAT, not 'TEXT'      a value of the wrong kind
//   OPTION must ..., not VALUE         a value out of its range
// What the tool refuses itself (options that exclude each other, values that
// do not fit together) it says in its own words, naming the options.
//
// The run directory, one convention in every tool: it is the positional DIR.
// A tool that reads a run directory (wgindex-advise, wgindex-plot,
// wgindex-refit) takes it optionally, default the current directory; a tool
// that makes one requires it (wgindex-synth DIR, wgindex-prepare SOURCE DIR,
// wgindex-analyse SOURCE DIR). runDirectory() declares it so; the tools that
// took `--dir DIR` before keep it as a synonym for old scripts.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wgindex::tools {

enum class Presence { Required, Optional };

class CommandLine {
 public:
  using ReadValue = std::function<void(const std::string& option, const std::string& value)>;

  // The tool's name (for --version and its refusals) and its help text.
  CommandLine(std::string tool, std::string_view help);

  void flag(const std::string& name, std::function<void()> given);
  void flag(const std::string& name, bool& given);
  void valued(const std::string& name, ReadValue read, Presence presence = Presence::Optional);
  void positional(const std::string& name, std::function<void(const std::string& value)> read,
                  Presence presence = Presence::Required);
  void synonym(const std::string& option, const std::string& positional);

  bool read(const std::vector<std::string>& arguments);

  // Whether the option or the positional argument was given (a positional
  // also through its synonym).
  bool given(std::string_view name) const;

  // The arguments as given, in order, without the options named and their
  // values: for a tool that hands the rest on to another tool.
  std::vector<std::string> argumentsWithout(std::initializer_list<std::string_view> options) const;

 private:
  enum class Kind { Flag, Valued, Synonym };
  struct Option {
    std::string name;
    Kind kind;
    std::function<void()> flag;
    ReadValue read;
    Presence presence;
    std::string positional;  // of a synonym
  };
  struct Positional {
    std::string name;
    std::function<void(const std::string&)> read;
    Presence presence;
    bool given = false;
  };

  void declare(Option option);
  const Option* find(const std::string& name) const;
  Positional* findPositional(const std::string& name);
  void fill(Positional& slot, const std::string& value);
  void takeBare(const std::string& value);
  void requireComplete() const;

  std::string tool_;
  std::string help_;
  std::vector<Option> options_;
  std::vector<Positional> positionals_;
  std::set<std::string, std::less<>> given_;
  // Each argument read, with what it was.
  enum class Role { Positional, Name, Value };
  std::vector<std::pair<std::string, Role>> arguments_;
};

// The run directory as the positional DIR (see above): Read leaves directory
// as it is when none is given (the tools set it to "." first), Made requires
// it. Either way it may not be empty: "DIR needs a directory, not ''".
enum class RunDirectory { Read, Made };
void runDirectory(CommandLine& line, std::filesystem::path& directory, RunDirectory use);

// The value readers, each refusing in the words it gives:
//   finiteNumber        a finite double in strtod's syntax with nothing after
//                       it: "OPTION needs a finite number, not 'TEXT'"
//   numberAbove         the same, above bound (requireAbove)
//   wholeNumber         a decimal whole number within long long: "OPTION needs
//                       a whole number, not 'TEXT'"
//   wholeNumberWithin   the same from lo to hi (requireWithin)
//   commaList           exactly count comma-separated parts, empty ones
//                       included: "OPTION needs COUNT comma-separated values,
//                       not 'TEXT'"
//   choice              one of the words, its index: "OPTION needs rows or
//                       columns, not 'TEXT'" (the words, the last after "or")
//   nonEmpty            a name: "OPTION needs WHAT, not ''"
// and the two range checks, also for a value the tool holds already:
//   requireAbove        "OPTION must be above BOUND, not VALUE"
//   requireWithin       "OPTION must lie between LO and HI, not VALUE"
// (numbers as a stream shows them, number_text.hpp). Whether a value fits
// the others is the tool's to say.
double finiteNumber(const std::string& option, const std::string& text);
double numberAbove(const std::string& option, const std::string& text, double bound);
long long wholeNumber(const std::string& option, const std::string& text);
long long wholeNumberWithin(const std::string& option, const std::string& text, long long lo, long long hi);
std::vector<std::string> commaList(const std::string& option, const std::string& text, std::size_t count);
std::size_t choice(const std::string& option, const std::string& text, const std::vector<std::string_view>& words);
const std::string& nonEmpty(const std::string& option, const std::string& text, std::string_view what);
void requireAbove(const std::string& option, double value, double bound);
void requireWithin(const std::string& option, long long value, long long lo, long long hi);

}  // namespace wgindex::tools
