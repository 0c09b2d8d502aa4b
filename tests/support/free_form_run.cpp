#include "tests/support/free_form_run.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

namespace wgindex::testing {
namespace {

// A value line of a plain file in one of the free forms, chosen by `form`.
std::string inFreeForm(const std::string& value, std::size_t form) {
  switch (form % 4) {
    case 0: return value;
    case 1: return "1*" + value;
    case 2: {
      // The exponent letter D; a value without an exponent gets D0.
      const std::size_t e = value.find_first_of("eE");
      return e == std::string::npos ? value + "D0" : value.substr(0, e) + "D" + value.substr(e + 1);
    }
    default: return value + ", a remark";
  }
}

// The lines of a plain file, one value each.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string rewrittenSamples(const std::string& plain) {
  std::string text;
  const std::vector<std::string> lines = linesOf(plain);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i % 5 == 2) text += "\n\r\n";
    text += inFreeForm(lines[i], i) + "\n";
  }
  return text;
}

std::string rewrittenDescription(const std::string& plain) {
  std::string text;
  const std::vector<std::string> lines = linesOf(plain);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 2) {
      // The count in columns 1 to 4, whatever follows them unread.
      text += (lines[i] + "    ").substr(0, 4) + " samples\n";
      continue;
    }
    if (i > 2 && i % 2 == 0) text += "\n";
    text += inFreeForm(lines[i], i + 2) + "\n";
  }
  return text;
}

}  // namespace

void writeInFreeForms(const std::filesystem::path& plain, const std::filesystem::path& fancy) {
  for (const std::string& name : listDirectory(plain)) {
    std::string text = readFile(plain / name);
    if (name == "xdat") text = rewrittenDescription(text);
    if (name == "dfield.dat") text = rewrittenSamples(text);
    writeFile(fancy / name, text);
  }
}

void runAsTheOperator(const std::filesystem::path& directory) {
  const ProgramResult run = runProgram(directory, readFile(directory / "answers.txt"));
  ASSERT_EQ(run.status, 0) << run.err;
  writeFile(directory / "console.txt", run.out);
}

}  // namespace wgindex::testing
