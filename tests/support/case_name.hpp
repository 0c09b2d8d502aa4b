#pragma once
// Names for the cases of parameterised tests, which gtest takes only of
// letters, digits and '_': numberName(v) is v as printf's %g writes it, with
// '_' for the decimal point and "Minus" for a minus sign (0.005 → "0_005",
// -2.3 → "Minus2_3", 1e-05 → "1eMinus05").

#include <cstdio>
#include <string>

namespace wgindex::testing {

inline std::string numberName(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  std::string name;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '.') {
      name += '_';
    } else if (*c == '-') {
      name += "Minus";
    } else if (*c != '+') {
      name += *c;
    }
  }
  return name;
}

}  // namespace wgindex::testing
