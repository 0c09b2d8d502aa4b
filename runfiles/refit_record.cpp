/*
 * Writes the size and hash of the files a refit read and wrote into its JSON record, and later
 * checks files against those fingerprints. The writers and recordedPrint share one form: an object
 * with the fingerprint, or an explicit null where there was no file. The two checks differ in what
 * a null means to them, but both compare through requireSame and report a mismatch by throwing
 * InputError. Call requireRefitRecordOf first, since requireProfileTableOf does not check the
 * record's format.
 */
#include "runfiles/refit_record.hpp"

#include <cmath>

#include "runfiles/input_error.hpp"

namespace wgindex::runfiles {
namespace {

const std::string NAME(REFIT_RECORD);
const std::string AGAIN = ": run wgindex-refit again";

// The hash goes in as text because many JSON readers hold numbers as doubles, which cannot keep
// all 64-bit integers exactly.
std::string fingerprintJson(std::string_view file, const Fingerprint& print) {
  return json::Object()
      .add("file", json::text(file))
      .add("bytes", json::whole(static_cast<long long>(print.bytes)))
      .add("fnv1a64", json::text(hashText(print.hash)))
      .inlineText();
}

// The fingerprint of the object at the path, or none where the record holds
// null there; InputError where it holds something else.
std::optional<Fingerprint> recordedPrint(std::string_view record, std::initializer_list<std::string_view> path) {
  const JsonLookup member = jsonMember(record, path);
  // A missing member and a null differ: missing means the record holds no fingerprints and is
  // refused, while null says that there was no such file.
  if (!member.value) {
    throw InputError(NAME + " records no fingerprint of the files it was made from (it was written before refit "
                            "records held them)" + AGAIN);
  }
  if (*member.value == json::NONE) return std::nullopt;
  const double bytes = jsonNumberAt(*member.value, {"bytes"}, NAME + ": " + jsonPathText(path));
  const JsonLookup hash = jsonMember(*member.value, {"fnv1a64"});
  const std::optional<std::string> text = hash.value ? jsonString(*hash.value) : std::nullopt;
  // A file's size is a whole number of bytes, far below 2^53.
  const bool wholeBytes = bytes >= 0.0 && bytes < 0x1p53 && std::floor(bytes) == bytes;
  // These tests must come before the conversions below: they keep the cast to uint64_t in range,
  // and 16 hex digits are exactly 64 bits, so stoull cannot overflow or meet a sign or a blank.
  // Uppercase digits are refused.
  if (!wholeBytes || !text || text->size() != 16 || text->find_first_not_of("0123456789abcdef") != std::string::npos) {
    throw InputError(NAME + ": " + jsonPathText(path) + " is not a fingerprint (bytes, and fnv1a64 of 16 hex digits)");
  }
  return Fingerprint{static_cast<uint64_t>(bytes), std::stoull(*text, nullptr, 16)};
}

// `made` says how the record came to the file ("was made from an indy.dat",
// "wrote a profile.csv"); `actual` names the file read now ("this one").
void requireSame(const Fingerprint& recorded, const Fingerprint& found, const std::string& made,
                 const std::string& actual) {
  const std::string recordedSize = NAME + " " + made + " of " + std::to_string(recorded.bytes) + " bytes";
  // Size goes first, so the hashes are compared, and named in the message, only for files of equal
  // size.
  if (recorded.bytes != found.bytes) {
    throw InputError(recordedSize + "; " + actual + " holds " + std::to_string(found.bytes) + AGAIN);
  }
  if (recorded.hash != found.hash) {
    throw InputError(recordedSize + " with the FNV-1a hash " + hashText(recorded.hash) + "; " + actual +
                     " has the hash " + hashText(found.hash) + AGAIN);
  }
}

}  // namespace

// Without a console capture the member is written as null, not left out, because recordedPrint
// refuses a record that lacks it.
std::string madeFromJson(const RefitFiles& files) {
  return json::Object()
      .add("index_profile", fingerprintJson(INDEX_PROFILE.name, files.indexProfile))
      .add("console_capture", files.console ? fingerprintJson(files.console->file, files.console->print) : json::NONE)
      .text(1);
}

std::string wroteJson(const RefitFiles& files) {
  return json::Object()
      .add("profile_table", files.profileTable ? fingerprintJson(PROFILE_TABLE, *files.profileTable) : json::NONE)
      .text(1);
}

void requireRefitRecordOf(std::string_view json, const Fingerprint& indy,
                          const std::optional<NamedFingerprint>& console) {
  // The format is checked before any key is looked up, so a record of another layout is refused
  // for its format and not for a missing member.
  requireRecordFormat(json, REFIT_FORMAT, NAME);
  const std::optional<Fingerprint> index = recordedPrint(json, {"made_from", "index_profile"});
  if (!index) throw InputError(NAME + ": made_from.index_profile is null; a refit reads indy.dat" + AGAIN);
  requireSame(*index, indy, "was made from an " + std::string(INDEX_PROFILE.name), "this one");
  const std::optional<Fingerprint> capture = recordedPrint(json, {"made_from", "console_capture"});
  // The captures are compared only when both sides have one; if either is absent, the match of
  // indy.dat alone decides.
  if (capture && console) {
    // The recorded name serves only the message: if it is missing or not a string, the parentheses
    // are left out and the comparison still runs.
    const JsonLookup file = jsonMember(json, {"made_from", "console_capture", "file"});
    const std::optional<std::string> name = file.value ? jsonString(*file.value) : std::nullopt;
    requireSame(*capture, console->print, "was made from a console capture" + (name ? " (" + *name + ")" : ""),
                console->file);
  }
}

// Call this only when a profile table is present, as its first message takes that for granted.
void requireProfileTableOf(const std::optional<std::string>& json, const Fingerprint& profile) {
  const std::string table(PROFILE_TABLE);
  if (!json) {
    throw InputError(table + " is there but " + NAME + " is not: the table cannot be checked to be this run's");
  }
  const std::optional<Fingerprint> wrote = recordedPrint(*json, {"wrote", "profile_table"});
  // Null means that this refit wrote no table, so the one found cannot be its own. The message
  // asks for the console capture because a refit without it would record null again.
  if (!wrote) {
    throw InputError(NAME + " records no " + table + ": this one is of an earlier refit; run wgindex-refit again, "
                            "with the console capture");
  }
  requireSame(*wrote, profile, "wrote a " + table, "this one");
}

}  // namespace wgindex::runfiles
