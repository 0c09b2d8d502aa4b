#pragma once
// refit.json: the record of one refit (wgindex-refit), as one JSON object,
// for wgindex-plot and for the scripts that read a refitted run, written and
// read through json_record.hpp.
//
// This is a contract with every stored run directory and every script that
// reads one: renaming a key, changing a value's unit or form, or changing
// the format's name breaks them. A key added takes the next minor version of
// REFIT_FORMAT; a key that goes or changes takes the next major version,
// which the readers of this build then refuse (json_record.hpp). Version 1
// is the record before "format", which recorded no fingerprints.
//
// Numbers are written with REFIT_NUMBER_DIGITS significant digits; a value
// that is not a number is null. The keys, in order:
//   format      "wgindex refit.json 2.0"
//   positions, refitted, then (with a refit) amplitude, width, centre,
//   baseline (each with value and sigma; the centre's value in the reported
//   coordinate, with program_x), residual_rms, neff_minus_nsub,
//   neff_minus_nsub_sigma (the curve fit's), points_used, points_from,
//   points_to (reported coordinate), points_left_out, start, or (without)
//   refit_failure; then with a calibration calibrated or
//   calibration_failure, and calibrated_at_level or
//   calibration_at_level_failure; with the console capture level and
//   profile, then, where the refit made them, surface (--surface at a known
//   level) and self_check (with a calibration), each with a summary, a line
//   for the picture's note; wgindex-refit --help lists their members;
//   made_from   the files the refit read: index_profile (indy.dat) and
//               console_capture (the capture given by --log, its name as
//               given; null without one), each {"file", "bytes", "fnv1a64"}:
//               its name, size and hash (fingerprint.hpp, the hash as 16 hex
//               digits);
//   wrote       profile_table: the same of the profile.csv the refit wrote,
//               or null where it wrote none (a refit without the console
//               capture), the last member.
// Readers find a value by its key; the layout may change.
//
// A refit.json, and the profile.csv it wrote, belong to the indy.dat and
// console capture they were made from; a run of the program after the refit
// replaces those and leaves the refit's records stale.
//
// refitNumber(v) is a number of the record; madeFromJson(files) and
// wroteJson(files) are the values of made_from and wrote.
//
// requireRefitRecordOf(json, indy, console) checks that the record is one
// this build reads (its format) and was made from this indy.dat and, when
// both the record and the reader have one, this console capture; InputError
// naming refit.json and what does not match otherwise:
//   "refit.json was made from an indy.dat of 10850 bytes; this one holds
//   10900: run wgindex-refit again"
//   "refit.json was made from an indy.dat of 10850 bytes with the FNV-1a
//   hash 0123456789abcdef; this one has the hash ...: run wgindex-refit
//   again"
//   "refit.json was made from a console capture (console.txt) of 4012
//   bytes; run/console.txt holds 4100: run wgindex-refit again"
//   "refit.json records no fingerprint of the files it was made from (it was
//   written before refit records held them): run wgindex-refit again"
//   "refit.json: made_from.index_profile is not a fingerprint (bytes, and
//   fnv1a64 of 16 hex digits)"           (also of the others)
// requireProfileTableOf(json, profile) checks that profile.csv is the one
// the refit of refit.json wrote (json: the record requireRefitRecordOf took,
// none when there is no refit.json):
//   "profile.csv is there but refit.json is not: the table cannot be checked
//   to be this run's"
//   "refit.json wrote a profile.csv of 2000 bytes; this one holds 2013: run
//   wgindex-refit again" (or, of the same size, its hash)
//   "refit.json records no profile.csv: this one is of an earlier refit; run
//   wgindex-refit again, with the console capture"

#include <optional>
#include <string>
#include <string_view>

#include "runfiles/fingerprint.hpp"
#include "runfiles/json_record.hpp"
#include "runfiles/run_files.hpp"

namespace wgindex::runfiles {

inline constexpr RecordFormat REFIT_FORMAT{REFIT_RECORD, 2, 0};
inline constexpr int REFIT_NUMBER_DIGITS = 10;

struct NamedFingerprint {
  std::string file;  // as the messages name it
  Fingerprint print;
};

struct RefitFiles {
  Fingerprint indexProfile;                  // indy.dat, as read
  std::optional<NamedFingerprint> console;   // the console capture, as read
  std::optional<Fingerprint> profileTable;   // profile.csv, as written
};

inline std::string refitNumber(const std::optional<double>& v) { return json::number(v, REFIT_NUMBER_DIGITS); }
std::string madeFromJson(const RefitFiles& files);
std::string wroteJson(const RefitFiles& files);

void requireRefitRecordOf(std::string_view json, const Fingerprint& indy,
                          const std::optional<NamedFingerprint>& console);
void requireProfileTableOf(const std::optional<std::string>& json, const Fingerprint& profile);

}  // namespace wgindex::runfiles
