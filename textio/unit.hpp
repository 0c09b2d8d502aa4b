#pragma once
// Numbered units: the console and the run's files.
//
// The console answers to units 0, 5 and 6: it reads standard input and writes
// standard output. A console record is shown from its second character on, and
// its line end (CR LF) is written only when the next thing happens on the
// console (lineEndPending): before the next record, before a read when standard
// input and output are both terminals, or when the units are closed.
//
// A file unit is opened by name (openUnit) for the use the run makes of it.
// An existing file opens for reading and writing, else reading only, else
// writing only, its contents untouched; a missing file is created empty. A file
// the run reads that is not a regular file (a FIFO, a device) opens for reading
// only. Refused at the opening (F6414), before any record is written: a
// directory; a file the run writes that can be opened for reading only, or
// that is the same file (device and inode, through any link) as one the run
// reads. The first record written to a file that existed is preceded by
// cutting the file at the position reached. Records go out with CR LF through
// a 1024-byte block buffer that holds whole records only: it is written when
// it is full or the next record does not fit, before each console read (the
// run waits there with its records on the disk), and when the unit is closed.
// A write that fails part of the way cuts the file back to its last whole
// record. Ending signals wait while records change hands
// (numeric/run_exit.hpp), so that the closer finds every buffer whole.
// Reading ends lines at LF; a CR also ends a line and whatever follows it up
// to the LF is dropped. A line longer than MAX_LINE_CHARS (1 MiB), what is
// dropped of it included, fails its read (F6500, naming the file and the
// line): an input that never ends a line (/dev/zero, a FIFO whose writer
// sends no LF) would otherwise be read for ever. No file the run could read
// before is cut by it in practice: a line of xdat, dfield.dat or the console
// holds one value or two and perhaps a comment, and the longest record that
// the program or a tool writes is 60 characters; a line 17,000 times that
// long is no record of any writer of these files.
//
// A read that fails is reported with a message line that says where it
// stopped (describeReadFailure, textio/read_report.cpp): the line of the file
// or the answer of the console, the text of the value, a UTF-8 byte-order mark
// at the start and line ends of a lone CR.

#include <cstdint>
#include <span>
#include <string_view>

#include "textio/line_source.hpp"
#include "textio/record_sink.hpp"
#include "textio/run_error.hpp"

namespace wgindex {

// How the run uses a file: it only reads it, or it writes it from its start.
enum class FileUse { Read, Write };

class Unit final : public LineSource, public RecordSink {
 public:
  enum class Kind { Closed, Console, File };
  static constexpr int BLOCK_SIZE = 1024;
  // The longest line a read takes, counting what it drops; see the top.
  static constexpr long long MAX_LINE_CHARS = 1LL << 20;
  static constexpr int NAME_CAPACITY = 64;

  int next() override;
  int peek() override;
  void finishLine() override;
  void putRecord(std::string_view record) override;

  // Brackets of one input statement (the console's line-end rule; a console
  // read first writes out every file's buffered records).
  void beginRead();
  void endRead();

  // The console's closing message: the pending line end, the text and its own
  // line end; the flag stays set, so closing the console adds one more.
  void putClosingMessage(std::string_view text);

  std::string_view name() const { return {name_, static_cast<std::size_t>(nameLength_)}; }
  bool lineEndPending() const { return lineEndPending_; }
  // The message line of this file's last failed write ("disk full", "file
  // size limit exceeded", ...).
  std::string_view writeFailure() const;

  // The message line of a read statement on this unit that has just failed
  // with error `number`; it reads nothing more.
  void describeReadFailure(int number, MessageLine& line) const;

 private:
  friend class UnitTable;
  struct StoppedValue;

  void findStoppedValue(StoppedValue& value) const;
  void describeValueFault(int number, MessageLine& line) const;
  void noteLoneCarriageReturn(MessageLine& line) const;

  int advance();
  int lineTooLong();
  int fetch();      // next raw byte of the input, or END_OF_INPUT / READ_FAILURE
  int peekByte();   // the same without consuming it
  void putFileRecord(std::string_view record);
  void writeConsole(const char* bytes, std::size_t length);
  void appendToBlock(const char* bytes, std::size_t length);
  // Writes the block buffer to the file; 0 or the error number of the failure.
  int flushBlock();
  // The same, ending the run on a failure.
  void writeBlock();

  Kind kind_ = Kind::Closed;
  int number_ = -1;
  char name_[NAME_CAPACITY] = {};
  int nameLength_ = 0;
  int inFd_ = -1;
  int outFd_ = -1;
  bool bothTerminals_ = false;
  bool lineEndPending_ = false;

  bool existedAtOpen_ = false;
  bool switchedToWriting_ = false;
  bool failed_ = false;  // its output could not be written; nothing more is tried
  int writeErrno_ = 0;   // of the last write, for its report
  bool stalled_ = false;  // a console write gave up for an ending signal
  char block_[BLOCK_SIZE] = {};
  int blockLength_ = 0;
  long long recordsEnd_ = 0;  // where the file's last whole record ends

  enum class LineState { BetweenLines, InLine };
  LineState lineState_ = LineState::BetweenLines;
  bool skipToLineFeed_ = false;  // a CR ended the line: drop up to the LF
  static constexpr int READ_BUFFER = 4096;
  char readBuffer_[READ_BUFFER] = {};
  int readPos_ = 0;
  int readLength_ = 0;
  long long consumed_ = 0;  // bytes of the file handed out so far
  int pending_ = 0;  // peeked event, valid when hasPending_
  bool hasPending_ = false;

  // What a report of a failed read says about where it stopped.
  static constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
  long long linesBegun_ = 0;
  static constexpr int RECENT = 64;
  char recent_[RECENT] = {};   // the last characters of the current line, in a ring
  long long lineChars_ = 0;    // characters of the current line so far
  int byteOrderMarkBytes_ = 0;  // of a UTF-8 byte-order mark at the start, matched so far
  bool droppedAfterCarriageReturn_ = false;  // a lone CR dropped text up to an LF
  bool lineTooLong_ = false;                 // a line passed MAX_LINE_CHARS
};

class UnitTable {
 public:
  static constexpr int MAX_FILES = 8;

  // Binds the console (done by the run's start: standard input and output).
  void bindConsole(int inFd, int outFd, bool bothTerminals);
  // Connects a unit number to a file, as the run uses it; a failure ends the
  // run on OPEN. runInputs: the names of the files the run reads (opened
  // already or later); a file opened for writing may be none of them.
  void openUnit(int number, std::string_view fileName, FileUse use,
                std::span<const std::string_view> runInputs = {});
  // The message line of a read that failed on the unit of that name, as
  // Unit::describeReadFailure; false when no unit of the run has the name.
  bool describeReadFailure(std::string_view unitName, int number, MessageLine& line) const;
  // Takes an exclusive advisory lock on the unit's file, without waiting, and
  // holds it to the end of the run (its file is the last one closed). When
  // another process holds it, the run ends on OPEN with F6415 before it has
  // written anything; a file system that keeps no locks leaves the run
  // without one.
  void holdRunLock(int number);
  // The unit a statement on this number uses (the console for 0, 5 and 6).
  Unit& unit(int number);
  // Writes every file's buffered records (done before each console read).
  void writeOutFiles();
  // Closes the files in the order they were opened (the run lock's last), then
  // the console (CR LF when a line end is pending). Returns 0, or the first
  // error number of a file whose rest could not be written, with that unit in
  // failedUnit.
  int closeAll(const Unit** failedUnit);
  Unit& console() { return console_; }

 private:
  Unit console_;
  Unit files_[MAX_FILES];
  int fileCount_ = 0;
  int runLockFd_ = -1;
  bool consoleClosed_ = false;
};

// The units of this run.
UnitTable& units();

// Opens /dev/null on each of the standard channels 0, 1 and 2 that is closed.
// Called at the start, before any file is opened: the first file opened takes
// the lowest free descriptor, and a closed channel's number would make it the
// console or the error report's destination. Ends the run when /dev/null
// cannot take the channel's place.
void openClosedStandardChannels();

}  // namespace wgindex
