#pragma once
// A small SVG writer: elements with attributes, nested groups and text, with
// the characters that XML reserves escaped, coordinates to 1/100 pixel. The
// page's size is given when the document is finished, once everything on it
// has found its place.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace wgindex::plot {

using Attributes = std::vector<std::pair<std::string, std::string>>;

class SvgDocument {
 public:
  SvgDocument();

  void open(const std::string& tag, const Attributes& attributes = {});
  void close();
  void element(const std::string& tag, const Attributes& attributes);
  void text(const std::string& content, const Attributes& attributes);

  // The finished document, of that size; every open element is closed.
  std::string finish(double width, double height);

 private:
  std::string body_;
  std::vector<std::string> openTags_;
};

// A coordinate or length as written into the document.
std::string px(double v);
// "x1,y1 x2,y2 ..." for a polyline.
std::string pointList(const std::vector<std::pair<double, double>>& points);
std::string escaped(const std::string& text);

}  // namespace wgindex::plot
