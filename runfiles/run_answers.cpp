/*
 * Reads the answers in asking order through one AnswerReader, which keeps the position in the text
 * and the number of answers tried. The first five go through require, where any error throws; the
 * go-on answers use read directly, because there the end of the text is a normal end. Writing puts
 * the same sequence back as lines.
 */
#include "runfiles/run_answers.hpp"

#include "runfiles/read_failure.hpp"
#include "runfiles/value_text.hpp"
#include "textio/io_item.hpp"
#include "textio/read_free.hpp"
#include "textio/run_error.hpp"
#include "textio/text_source.hpp"

namespace wgindex::runfiles {
namespace {

class AnswerReader {
 public:
  AnswerReader(const std::string& text, std::string_view name) : source_(text), name_(name) {}

  template <class T>
  int read(T& value) {
    const IoItem item = IoItem::into(value);
    // Counted before the read, so a failure names the answer being tried: go-on question 2 is
    // answer 7.
    ++count_;
    return readFree(source_, {&item, 1});
  }

  // One of the answers the run cannot do without; the line it stands on.
  template <class T>
  int require(T& value, std::string_view what) {
    if (const int error = read(value); error != 0) refuse(error, std::string(what));
    return source_.lineNumber();
  }

  [[noreturn]] void refuse(int error, const std::string& what) const {
    throw ReadFailure(name_, source_.lineNumber(), error, what + " (answer " + std::to_string(count_) + ")");
  }

 private:
  TextSource source_;
  std::string_view name_;
  int count_ = 0;
};

RunAnswers readFive(AnswerReader& reader, float dx) {
  RunAnswers a;
  // Set before the read, since a null answer leaves it standing.
  a.increment = dx;
  // A braced list is evaluated from left to right, which keeps the reads in the order of the
  // answers; ordinary function arguments would not promise it.
  a.lines = {reader.require(a.dataKind, "the data kind"), reader.require(a.s, "s"),
             reader.require(a.increment, "the increment"), reader.require(a.nn1, "nn1"),
             reader.require(a.nn2, "nn2")};
  return a;
}

}  // namespace

RunAnswers readReconstructionAnswers(const std::string& text, float dx, std::string_view name) {
  AnswerReader reader(text, name);
  return readFive(reader, dx);
}

RunAnswers readRunAnswers(const std::string& text, float dx, std::string_view name) {
  AnswerReader reader(text, name);
  RunAnswers a = readFive(reader, dx);
  for (int32_t question = 1;; ++question) {
    int32_t goOn = 1;  // what the fit holds before it asks
    const int error = reader.read(goOn);
    if (error == errors::END_OF_INPUT) break;
    if (error != 0) reader.refuse(error, "the answer to go-on question " + std::to_string(question));
    // The 0 is kept as well, so that runAnswersText writes it back.
    a.goOn.push_back(goOn);
    if (goOn == 0) break;
  }
  return a;
}

std::string runAnswersText(const RunAnswers& a) {
  std::string text = std::to_string(a.dataKind) + "\n" + floatText(a.s) + "\n" + floatText(a.increment) + "\n" +
                     std::to_string(a.nn1) + "\n" + std::to_string(a.nn2) + "\n";
  for (const int32_t answer : a.goOn) text += std::to_string(answer) + "\n";
  return text;
}

}  // namespace wgindex::runfiles
