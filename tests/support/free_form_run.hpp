#pragma once
// One run directory written twice: plainly, one value per line, and in the
// free forms the program reads alike (repeat counts "1*0.2", D exponents
// "2.0D-1", a value followed by a comma and a remark, empty lines between
// values), for the tools to show that they read a run as the program does.
//
// writeInFreeForms copies every file of `plain` into `fancy`, with xdat and
// dfield.dat rewritten value by value in those forms. xdat line 3 keeps its
// count in columns 1 to 4 (a formatted field, not a free-form value) and gets
// a remark after them; no empty line stands before it, since the count is
// read from the next line as it comes.
//
// runAsTheOperator runs the program in a directory with answers.txt on its
// standard input and keeps its standard output as console.txt; it fails the
// test when the program does not end with status 0.

#include <filesystem>

namespace wgindex::testing {

void writeInFreeForms(const std::filesystem::path& plain, const std::filesystem::path& fancy);

void runAsTheOperator(const std::filesystem::path& directory);

}  // namespace wgindex::testing
