#pragma once
// Lines laid out as the program lays them out, for hand-made run files.

#include <initializer_list>
#include <string>

#include "textio/format_real.hpp"

namespace wgindex::refit::testing {

// A free-form record of reals: each a blank and the value in 15 columns.
inline std::string freeRecord(std::initializer_list<float> values) {
  std::string record;
  for (const float v : values) {
    record += ' ';
    record += formatReal(v, RealStyle::FreeForm, 15, 6).view();
  }
  return record;
}

inline std::string fixed(float v, int w, int d) { return std::string(formatReal(v, RealStyle::Fixed, w, d).view()); }

// The pieces one after the other (appended, not added: GCC 12 warns wrongly
// about chains of + on strings).
inline std::string joined(std::initializer_list<std::string> pieces) {
  std::string text;
  for (const std::string& piece : pieces) text.append(piece);
  return text;
}

// The console shows every record without its first character.
inline std::string onConsole(const std::string& record) { return joined({record.substr(1), "\r\n"}); }

inline std::string parameterTable(float increment, float depth, float lambda, float nSub) {
  return joined({onConsole("  space      waveguide  lightwave  substrate "),
                 onConsole("  increment   depth     lenght     ref. index"),
                 onConsole("   [um]       [um]       [um] "),
                 onConsole(joined({"  ", fixed(increment, 10, 7), " ", fixed(depth, 10, 7), " ", fixed(lambda, 10, 7),
                                   " ", fixed(nSub, 10, 7)})),
                 onConsole("  the fitting of the index to a Gaussian profile"),
                 onConsole(" give the limit of the range to be fitted,nn1<nn2")});
}

// The fit's final parameter lines: baseline, index difference, 1/w², centre.
inline std::string finalParameters(float baseline, float dn, float coefficient, float centre) {
  std::string text;
  const float x[4] = {baseline, dn, coefficient, centre};
  for (int j = 0; j < 4; ++j) text.append(onConsole(joined({" x( ", std::to_string(j + 1), ")=", fixed(x[j], 10, 5)})));
  return text;
}

inline std::string resultTable(float centre, float dn, float width, float baseline) {
  return joined({onConsole("  center of  refractive  distrib.  substrat "),
                 onConsole("  distrib    index diff. lenght    refract-inx "),
                 onConsole("   [um]                  [um]              "),
                 onConsole(joined({" ", fixed(centre, 10, 7), "   ", fixed(dn, 10, 7), "   ", fixed(width, 10, 7),
                                   "   ", fixed(baseline, 10, 7)})),
                 "Stop - Program terminated.\r\n\r\n"});
}

}  // namespace wgindex::refit::testing
