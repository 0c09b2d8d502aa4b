#pragma once
// The words of libtiff and libpng for what went wrong, kept for the exception a
// tool throws, so that neither library prints anything itself.
//
// libtiff reports an error through a handler given to each file it opens:
// keepTiffError writes the module and the text into the LibraryMessage passed
// as the handler's user data. libpng reports one by calling its error
// function, which must not return: keepPngError keeps the text in the
// LibraryMessage given as libpng's error pointer and longjmps back to the
// setjmp in pngGuarded, which then returns false. Every libpng call that can
// fail runs inside pngGuarded, through a lambda that holds nothing with a
// destructor, so the jump leaves no C++ object behind; the caller throws only
// after pngGuarded has returned. Header-only: it is included by the image
// readers and writers, which link libtiff and libpng themselves.

#include <png.h>
#include <setjmp.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>

namespace wgindex::tools {

struct LibraryMessage {
  char text[512] = "";
};

inline int keepTiffError(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
  auto* message = static_cast<LibraryMessage*>(user);
  char detail[400];
  std::vsnprintf(detail, sizeof detail, format, arguments);
  std::snprintf(message->text, sizeof message->text, "%s%s%s", module ? module : "", module ? ": " : "", detail);
  return 1;  // handled: libtiff's process-wide handler stays silent
}

inline int dropTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

[[noreturn]] inline void keepPngError(png_structp png, png_const_charp text) {
  auto* message = static_cast<LibraryMessage*>(png_get_error_ptr(png));
  std::snprintf(message->text, sizeof message->text, "%s", text);
  png_longjmp(png, 1);
}

inline void dropPngWarning(png_structp, png_const_charp) {}

template <class Step>
bool pngGuarded(png_structp png, const Step& step) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  step();
  return true;
}

}  // namespace wgindex::tools
