#include "textio/unit.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "textio/file_kind.hpp"
#include "textio/run_error.hpp"

namespace wgindex {
namespace {

constexpr std::string_view LINE_END = "\r\n";
constexpr int CONSOLE_NUMBERS[] = {0, 5, 6};

// The error number of a failed opening, by the operating system's reason.
int openErrorNumber(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE:
      return errors::TOO_MANY_FILES;
    case ENOENT:
    case ENOTDIR:
      return errors::NO_SUCH_PATH;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return errors::INVALID_NAME;
    case EBUSY:
    case ETXTBSY:
    case EEXIST:
      return errors::NAME_IN_USE;
    default:
      return errors::ACCESS_DENIED;
  }
}

// The error number of a failed write.
int writeErrorNumber(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return errors::DISK_FULL;
    case EACCES:
    case EPERM:
    case EBADF:
    case EROFS:
      return errors::ACCESS_DENIED;
    default:
      return errors::WRITE_FAILED;
  }
}

// The message line of a failed write: a file grown to the process's size
// limit is told from a full disk, though both are F6422.
std::string_view writeErrorMessage(int error) {
  return error == EFBIG ? "file size limit exceeded" : errorMessage(writeErrorNumber(error));
}

// What a console write returns when it gave up for an ending signal.
constexpr int GAVE_UP = -1;

// Writes every byte to the console. A console that takes no bytes (a pipe
// whose reader has stopped, a terminal held by Ctrl-S) blocks the write until
// a signal interrupts it (the ending signals do not restart it): an ending
// signal that waits for this record then makes the write give up (GAVE_UP)
// instead of being held back by it. A record is shorter than the system's
// atomic pipe write, so it goes out whole or not at all. 0 or the errno of a
// failure.
int writeConsoleBytes(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno != EINTR) return errno;
      if (endingSignalWaits()) return GAVE_UP;
      continue;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return 0;
}

// The console's last line end when the run ends for a signal, in the
// signal's handler, where no other signal can interrupt a write that waits: a
// pipe or a terminal is written through a descriptor of its own that does not
// wait, given a second to take the bytes. Anything else (a file, /dev/null)
// never waits.
void writeLineEndForSignal(int fd) {
  struct stat info;
  if (fd > 9 || ::fstat(fd, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))) {
    writeConsoleBytes(fd, LINE_END.data(), LINE_END.size());
    return;
  }
  char path[] = "/proc/self/fd/N";
  path[sizeof path - 2] = static_cast<char>('0' + fd);
  const int own = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (own < 0) return;
  pollfd ready = {own, POLLOUT, 0};
  for (int attempt = 0; attempt < 2; ++attempt) {
    const ssize_t n = ::write(own, LINE_END.data(), LINE_END.size());
    if (n >= 0 || errno != EAGAIN || ::poll(&ready, 1, 1000) <= 0) break;
  }
  ::close(own);
}

// Writes every byte, resuming after interruptions; 0 or the errno of the failure.
int writeAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return 0;
}

std::string_view trimBlanks(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

struct Opening {
  int fd = -1;
  int error = 0;          // of the first attempt, when none succeeded
  bool existed = true;
  bool readOnly = false;  // the file could be opened for reading only
};

// An existing file for reading and writing, else reading only, else writing
// only, its contents untouched; a missing file is created empty.
Opening openWithFallbacks(const char* name) {
  Opening o;
  o.fd = ::open(name, O_RDWR | O_CLOEXEC);
  if (o.fd >= 0) return o;
  o.error = errno;
  if (o.error == ENOENT) {
    o.existed = false;
    o.fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    o.error = errno;
    return o;
  }
  o.fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (o.fd >= 0) {
    o.readOnly = true;
    return o;
  }
  o.fd = ::open(name, O_WRONLY | O_CLOEXEC);
  return o;
}

// A FIFO or a device that the run opened for writing too would have the run
// among its own writers, and its end would never come: what is not a regular
// file (nor a directory, which is refused) is opened for reading only. Opening
// a FIFO waits for its writer.
Opening openForReading(const char* name) {
  struct stat info;
  if (::stat(name, &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
    return openWithFallbacks(name);
  }
  Opening o;
  o.fd = ::open(name, O_RDONLY | O_CLOEXEC);
  o.error = errno;
  return o;
}

// Whether the file named `other` (followed through links) is the open file.
bool isSameFile(const struct stat& opened, std::string_view other) {
  char name[Unit::NAME_CAPACITY] = {};
  if (other.size() >= sizeof name) return false;
  std::memcpy(name, other.data(), other.size());
  struct stat info;
  return ::stat(name, &info) == 0 && info.st_dev == opened.st_dev && info.st_ino == opened.st_ino;
}

// Ends the run when it cannot use the file it has just opened. Each refusal
// comes at the opening, before any question is asked on the file's account and
// before any record is written.
void refuseIfUnusable(const Opening& opening, FileUse use,
                      std::span<const std::string_view> runInputs, std::string_view name) {
  struct stat info {};
  const bool known = ::fstat(opening.fd, &info) == 0;
  MessageLine why;
  if (known && S_ISDIR(info.st_mode)) {
    why << name << " is a directory, not a file";
  } else if (use == FileUse::Write && known && !S_ISREG(info.st_mode) && !isNullDevice(info)) {
    why << name << " is " << fileKindName(info.st_mode) << ", not a regular file: the run's records would not stay in it";
  } else if (use == FileUse::Write && opening.readOnly) {
    // Found out at its first record, this would come after every question.
    why << name << " can be opened for reading only, and the run writes it";
  } else if (use == FileUse::Write && known) {
    // Through a symbolic or a hard link its first record would cut the input.
    for (const std::string_view input : runInputs) {
      if (isSameFile(info, input)) {
        why << name << " is the same file as " << input << ", which the run reads";
        break;
      }
    }
  }
  if (why.text().empty()) return;
  ::close(opening.fd);
  runError(errors::ACCESS_DENIED, Statement::Open, name, why.text());
}

// An output that is a FIFO, a socket or a device (but /dev/null) is refused
// before it is opened: a FIFO would take the records away from the run (and
// stop it once full), a socket cannot be opened, and opening a device may
// wait. The check after the opening (refuseIfUnusable) catches a file that
// changes between the two.
void refuseUnsuitableOutput(const char* path, std::string_view name) {
  struct stat info;
  if (::stat(path, &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || isNullDevice(info)) return;
  MessageLine why;
  why << name << " is " << fileKindName(info.st_mode) << ", not a regular file: the run's records would not stay in it";
  runError(errors::ACCESS_DENIED, Statement::Open, name, why.text());
}

bool isConsoleNumber(int number) {
  for (int n : CONSOLE_NUMBERS) {
    if (n == number) return true;
  }
  return false;
}

}  // namespace

// ---- input -------------------------------------------------------------

int Unit::peekByte() {
  if (readPos_ == readLength_) {
    ssize_t n;
    do {
      n = ::read(inFd_, readBuffer_, READ_BUFFER);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return READ_FAILURE;
    if (n == 0) return END_OF_INPUT;
    readPos_ = 0;
    readLength_ = static_cast<int>(n);
  }
  return static_cast<unsigned char>(readBuffer_[readPos_]);
}

int Unit::fetch() {
  const int b = peekByte();
  if (b >= 0) {
    if (consumed_ == byteOrderMarkBytes_ && consumed_ < 3 &&
        b == static_cast<unsigned char>(BYTE_ORDER_MARK[static_cast<std::size_t>(consumed_)])) {
      ++byteOrderMarkBytes_;
    }
    ++readPos_;
    ++consumed_;
  }
  return b;
}

int Unit::advance() {
  if (lineState_ == LineState::BetweenLines) {
    if (skipToLineFeed_) {
      int b;
      long long dropped = 0;
      while ((b = fetch()) >= 0 && b != '\n') {
        droppedAfterCarriageReturn_ = true;
        if (++dropped > MAX_LINE_CHARS) return lineTooLong();
      }
      if (b == READ_FAILURE) return READ_FAILURE;
      skipToLineFeed_ = false;
    }
    // A line begins only when one of its characters, or its end, is needed.
    const int b = peekByte();
    if (b < 0) return b;
    lineState_ = LineState::InLine;
    ++linesBegun_;
    lineChars_ = 0;
  }
  const int b = fetch();
  switch (b) {
    case READ_FAILURE:
      return READ_FAILURE;
    case END_OF_INPUT:  // a last line without LF ends like any other
    case '\n':
      lineState_ = LineState::BetweenLines;
      return END_OF_LINE;
    case '\r':
      lineState_ = LineState::BetweenLines;
      skipToLineFeed_ = true;
      return END_OF_LINE;
    default:
      if (lineChars_ == MAX_LINE_CHARS) return lineTooLong();
      recent_[lineChars_ % RECENT] = static_cast<char>(b);
      ++lineChars_;
      return b;
  }
}

// Every later read of the line fails the same way: the line never ends here.
int Unit::lineTooLong() {
  lineTooLong_ = true;
  return READ_FAILURE;
}

int Unit::next() {
  if (hasPending_) {
    hasPending_ = false;
    return pending_;
  }
  return advance();
}

int Unit::peek() {
  if (!hasPending_) {
    pending_ = advance();
    hasPending_ = true;
  }
  return pending_;
}

void Unit::finishLine() {
  if (hasPending_) {
    if (pending_ < 0 && pending_ != END_OF_LINE) return;  // no line is open
    hasPending_ = false;
    if (pending_ == END_OF_LINE) return;
  }
  if (lineState_ != LineState::InLine) return;
  int c;
  do {
    c = advance();
  } while (c >= 0);
}

void Unit::beginRead() {
  if (kind_ != Kind::Console) return;
  // While the run waits for the operator, its records are on the disk.
  units().writeOutFiles();
  // At a terminal the operator types the answer on the line below the prompt.
  if (lineEndPending_ && bothTerminals_) {
    const EndingSignalsHeld held;
    writeConsole(LINE_END.data(), LINE_END.size());
  }
}

void Unit::endRead() {
  // The operator's Enter has already moved the cursor to a new line.
  if (kind_ == Kind::Console && bothTerminals_) lineEndPending_ = false;
}

// ---- output ------------------------------------------------------------

void Unit::writeConsole(const char* bytes, std::size_t length) {
  if (stalled_) return;
  const int error = writeConsoleBytes(outFd_, bytes, length);
  if (error == GAVE_UP) {
    stalled_ = true;  // the waiting signal ends the run; the closer waits no more
  } else if (error != 0) {
    runError(writeErrorNumber(error), Statement::Write, name(), writeErrorMessage(error));
  }
}

void Unit::putRecord(std::string_view record) {
  const EndingSignalsHeld held;
  if (kind_ == Kind::File) {
    putFileRecord(record);
    return;
  }
  // The console shows a record from its second character on; the line end of
  // the previous record goes out with it, in one write.
  char bytes[2 + 512];
  std::size_t length = 0;
  if (lineEndPending_) {
    bytes[length++] = '\r';
    bytes[length++] = '\n';
  }
  if (!record.empty()) record.remove_prefix(1);
  if (record.size() > sizeof bytes - length) record = record.substr(0, sizeof bytes - length);
  std::memcpy(bytes + length, record.data(), record.size());
  length += record.size();
  writeConsole(bytes, length);
  lineEndPending_ = true;
}

void Unit::putClosingMessage(std::string_view text) {
  const EndingSignalsHeld held;
  if (lineEndPending_) writeConsole(LINE_END.data(), LINE_END.size());
  writeConsole(text.data(), text.size());
  writeConsole(LINE_END.data(), LINE_END.size());
  lineEndPending_ = true;
}

void Unit::putFileRecord(std::string_view record) {
  if (failed_) return;
  if (!switchedToWriting_) {
    switchedToWriting_ = true;
    // An old file's contents survive until its first record; then they go.
    struct stat info;
    if (existedAtOpen_ && ::fstat(outFd_, &info) == 0 && S_ISREG(info.st_mode)) {
      if (::ftruncate(outFd_, consumed_) != 0 || ::lseek(outFd_, consumed_, SEEK_SET) < 0) {
        const int error = errno;
        failed_ = true;
        runError(writeErrorNumber(error), Statement::Write, name(), writeErrorMessage(error));
      }
    }
    recordsEnd_ = consumed_;
  }
  // A block holds whole records, so that what reaches the file, up to any
  // moment the run may end at, is whole records too.
  if (blockLength_ > 0 && static_cast<std::size_t>(blockLength_) + record.size() + LINE_END.size() >
                              static_cast<std::size_t>(BLOCK_SIZE)) {
    writeBlock();
  }
  appendToBlock(record.data(), record.size());
  appendToBlock(LINE_END.data(), LINE_END.size());
}

void Unit::appendToBlock(const char* bytes, std::size_t length) {
  while (length > 0) {
    std::size_t room = static_cast<std::size_t>(BLOCK_SIZE - blockLength_);
    const std::size_t n = length < room ? length : room;
    std::memcpy(block_ + blockLength_, bytes, n);
    blockLength_ += static_cast<int>(n);
    bytes += n;
    length -= n;
    if (blockLength_ == BLOCK_SIZE) writeBlock();
  }
}

void Unit::writeBlock() {
  if (const int error = flushBlock(); error != 0) {
    failed_ = true;
    runError(error, Statement::Write, name(), writeFailure());
  }
}

std::string_view Unit::writeFailure() const { return writeErrorMessage(writeErrno_); }

int Unit::flushBlock() {
  const int error = writeAll(outFd_, block_, static_cast<std::size_t>(blockLength_));
  writeErrno_ = error;
  if (error == 0) {
    recordsEnd_ += blockLength_;
  } else {
    // A write that failed part of the way (a full disk) leaves part of a
    // record: the file is cut back to its last whole one. A file that cannot
    // be cut (a device, a pipe) keeps what went out.
    (void)::ftruncate(outFd_, recordsEnd_);
  }
  blockLength_ = 0;
  return error == 0 ? 0 : writeErrorNumber(error);
}

// ---- the table ---------------------------------------------------------

void UnitTable::bindConsole(int inFd, int outFd, bool bothTerminals) {
  console_ = Unit();
  console_.kind_ = Unit::Kind::Console;
  console_.number_ = 6;
  std::memcpy(console_.name_, "CON", 3);
  console_.nameLength_ = 3;
  console_.inFd_ = inFd;
  console_.outFd_ = outFd;
  console_.bothTerminals_ = bothTerminals;
  consoleClosed_ = false;
}

void UnitTable::openUnit(int number, std::string_view fileName, FileUse use,
                         std::span<const std::string_view> runInputs) {
  if (fileCount_ == MAX_FILES) std::abort();  // the run opens five files
  Unit& u = files_[fileCount_];
  u = Unit();
  u.kind_ = Unit::Kind::File;
  u.number_ = number;
  const std::string_view name = trimBlanks(fileName);
  u.nameLength_ = static_cast<int>(name.size() < Unit::NAME_CAPACITY - 1 ? name.size()
                                                                          : Unit::NAME_CAPACITY - 1);
  std::memcpy(u.name_, name.data(), static_cast<std::size_t>(u.nameLength_));
  if (name.size() >= Unit::NAME_CAPACITY) runError(errors::INVALID_NAME, Statement::Open, u.name());

  if (use == FileUse::Write) refuseUnsuitableOutput(u.name_, u.name());
  const Opening opening =
      use == FileUse::Read ? openForReading(u.name_) : openWithFallbacks(u.name_);
  if (opening.fd < 0) runError(openErrorNumber(opening.error), Statement::Open, u.name());
  refuseIfUnusable(opening, use, runInputs, u.name());

  u.inFd_ = opening.fd;
  u.outFd_ = opening.fd;
  u.existedAtOpen_ = opening.existed;
  ++fileCount_;
}

void UnitTable::holdRunLock(int number) {
  Unit& u = unit(number);
  if (::flock(u.inFd_, LOCK_EX | LOCK_NB) == 0) {
    runLockFd_ = u.inFd_;
  } else if (errno == EWOULDBLOCK) {
    MessageLine why;
    why << u.name() << " is locked by another run; one run at a time can use this directory";
    runError(errors::NAME_IN_USE, Statement::Open, u.name(), why.text());
  }
}

bool UnitTable::describeReadFailure(std::string_view unitName, int number,
                                    MessageLine& line) const {
  for (int i = 0; i < fileCount_; ++i) {
    if (files_[i].name() == unitName) {
      files_[i].describeReadFailure(number, line);
      return true;
    }
  }
  if (console_.name() != unitName) return false;
  console_.describeReadFailure(number, line);
  return true;
}

Unit& UnitTable::unit(int number) {
  for (int i = 0; i < fileCount_; ++i) {
    if (files_[i].number_ == number) return files_[i];
  }
  if (isConsoleNumber(number)) return console_;
  std::abort();  // a statement on a unit the run never opens
}

void UnitTable::writeOutFiles() {
  const EndingSignalsHeld held;
  for (int i = 0; i < fileCount_; ++i) {
    Unit& u = files_[i];
    if (u.kind_ == Unit::Kind::File && !u.failed_ && u.blockLength_ > 0) u.writeBlock();
  }
}

int UnitTable::closeAll(const Unit** failedUnit) {
  const EndingSignalsHeld held;
  for (int i = 0; i < fileCount_; ++i) {
    Unit& u = files_[i];
    if (u.kind_ != Unit::Kind::File) continue;
    const int error = (u.failed_ || u.blockLength_ == 0) ? 0 : u.flushBlock();
    // Until the last record is out, a second run must still find the lock held.
    if (u.inFd_ != runLockFd_) ::close(u.inFd_);
    u.kind_ = Unit::Kind::Closed;
    if (error != 0) {
      *failedUnit = &u;
      return error;
    }
  }
  if (runLockFd_ >= 0) {
    ::close(runLockFd_);
    runLockFd_ = -1;
  }
  if (!consoleClosed_) {
    consoleClosed_ = true;
    if (console_.lineEndPending_ && !console_.stalled_) {
      if (endingBySignal()) {
        writeLineEndForSignal(console_.outFd_);
      } else {
        writeConsoleBytes(console_.outFd_, LINE_END.data(), LINE_END.size());
      }
    }
  }
  return 0;
}

namespace {

// The run's table, for the closer: the closer may run in a signal handler,
// which must not call units() while that first call is still under way.
UnitTable* runTable = nullptr;

// Every abnormal end closes the units as the normal end does; a file whose rest
// cannot be written now is passed over, since a report is already on its way.
void closeUnitsForExit() {
  const Unit* failed = nullptr;
  while (runTable->closeAll(&failed) != 0) {
  }
}

}  // namespace

void openClosedStandardChannels() {
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The channels below this one are open by now, so /dev/null gets its number.
    if (::open("/dev/null", O_RDWR) != fd) {
      char message[] = "standard channel N is closed and /dev/null cannot be opened in its place";
      message[17] = static_cast<char>('0' + fd);
      refuseRun(message);
    }
  }
}

UnitTable& units() {
  static UnitTable table;
  static const bool consoleBound =
      (table.bindConsole(0, 1, ::isatty(0) == 1 && ::isatty(1) == 1), runTable = &table,
       setRunCloser(closeUnitsForExit), true);
  (void)consoleBound;
  return table;
}

}  // namespace wgindex
