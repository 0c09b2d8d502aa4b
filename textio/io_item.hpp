#pragma once
// One item of an input or output statement, in statement order.
// Output items carry their value; input items name the variable that receives
// the value (a null value or a slash leaves it untouched).

#include <cstdint>
#include <string_view>

namespace wgindex {

struct IoItem {
  enum class Kind { Real, Integer, Text };

  Kind kind = Kind::Text;
  float real = 0.0f;
  int32_t integer = 0;
  std::string_view text;
  float* realTarget = nullptr;
  int32_t* integerTarget = nullptr;

  static IoItem of(float v) { IoItem i; i.kind = Kind::Real; i.real = v; return i; }
  static IoItem of(int32_t v) { IoItem i; i.kind = Kind::Integer; i.integer = v; return i; }
  static IoItem of(std::string_view t) { IoItem i; i.kind = Kind::Text; i.text = t; return i; }
  static IoItem into(float& v) { IoItem i; i.kind = Kind::Real; i.realTarget = &v; return i; }
  static IoItem into(int32_t& v) { IoItem i; i.kind = Kind::Integer; i.integerTarget = &v; return i; }
};

}  // namespace wgindex
