#pragma once
// The files of a run: the unit each is known by, its name in the working
// directory and whether the run reads or writes it, in the order the run opens
// them; and the files the companion tools keep beside a run.
//
// These names and numbers are the run's contract with the measurement
// directories and with every script around them: changing one breaks stored
// runs and the tools that read them.

#include <string_view>

namespace wgindex::runfiles {

enum class Direction { Read, Written };

struct RunFile {
  int unit;
  std::string_view name;
  Direction direction;
};

// The console: the operator's answers and the prompts and tables.
inline constexpr int CONSOLE_INPUT = 5;
inline constexpr int CONSOLE_OUTPUT = 6;

inline constexpr RunFile RUN_DESCRIPTION{19, "xdat", Direction::Read};
inline constexpr RunFile PROFILE_ECHO{17, "dfiel.dat", Direction::Written};
inline constexpr RunFile MEASURED_PROFILE{20, "dfield.dat", Direction::Read};
inline constexpr RunFile RECONSTRUCTION_TABLE{21, "splin.dat", Direction::Written};
inline constexpr RunFile INDEX_PROFILE{18, "indy.dat", Direction::Written};

// The run opens xdat first, before its first question; these after line 5 of
// xdat has been read, in this order.
inline constexpr RunFile DATA_FILES[] = {PROFILE_ECHO, MEASURED_PROFILE, RECONSTRUCTION_TABLE,
                                         INDEX_PROFILE};

// Beside a run: the operator's answers, one per line, and the captured console.
inline constexpr std::string_view ANSWERS = "answers.txt";
inline constexpr std::string_view CONSOLE_CAPTURE = "console.txt";
// Beside a run made from a measurement: the record of its preparation
// (wgindex-prepare), and the index profile with its band (wgindex-refit,
// profile_table.hpp).
inline constexpr std::string_view PREPARE_RECORD = "prepare.json";
inline constexpr std::string_view PROFILE_TABLE = "profile.csv";
// Beside a refitted run: wgindex-refit's result, which wgindex-plot draws.
inline constexpr std::string_view REFIT_RESULT = "refit.json";

// Connects the file's unit to it, for reading or writing as its direction says;
// a failure ends the run on OPEN. The run description is held locked for the
// whole run: a second run on it ends at once, before it writes anything.
void openRunFile(const RunFile& file);

}  // namespace wgindex::runfiles
