/*
 * Builds an SVG document as text. Elements are appended to body_ in the order of the calls, while
 * openTags_ holds the tags still open and sets the indent, two blanks for each. The root tag
 * carries the page's size, so finish puts it in front of the body at the end.
 */
#include "tools/plot/svg_document.hpp"

#include <cmath>
#include <cstdio>

namespace wgindex::plot {
namespace {

// Each attribute brings its own leading blank, so the result can follow a tag name directly. Only
// values are escaped; names must be valid as given.
std::string attributeText(const Attributes& attributes) {
  std::string text;
  for (const auto& [name, value] : attributes) text += " " + name + "=\"" + escaped(value) + "\"";
  return text;
}

}  // namespace

// Works through the input once, so the & of an entity just written is not escaped again. Bytes of
// multi-byte UTF-8 characters pass unchanged. The apostrophe can stay, as attribute values stand
// in double quotes.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string px(double v) {
  char text[40];
  // Round first, so that -0.001 does not come out as "-0.00".
  const double rounded = std::round(v * 100.0) / 100.0;
  // Negative zero equals 0.0, so the comparison catches it and the positive constant is printed.
  std::snprintf(text, sizeof text, "%.2f", rounded == 0.0 ? 0.0 : rounded);
  return text;
}

std::string pointList(const std::vector<std::pair<double, double>>& points) {
  std::string text;
  for (const auto& [x, y] : points) {
    if (!text.empty()) text += ' ';
    text += px(x);
    text += ',';
    text += px(y);
  }
  return text;
}

// The root element is open from the start; its tag is written at the finish.
SvgDocument::SvgDocument() : openTags_{"svg"} {}

void SvgDocument::open(const std::string& tag, const Attributes& attributes) {
  body_ += std::string(openTags_.size() * 2, ' ') + "<" + tag + attributeText(attributes) + ">\n";
  openTags_.push_back(tag);
}

// Needs an open tag, so each call has to match an earlier open. The tag is taken off before the
// indent is worked out, which lines the end tag up with its start tag.
void SvgDocument::close() {
  const std::string tag = openTags_.back();
  openTags_.pop_back();
  body_ += std::string(openTags_.size() * 2, ' ') + "</" + tag + ">\n";
}

void SvgDocument::element(const std::string& tag, const Attributes& attributes) {
  body_ += std::string(openTags_.size() * 2, ' ') + "<" + tag + attributeText(attributes) + "/>\n";
}

void SvgDocument::text(const std::string& content, const Attributes& attributes) {
  body_ += std::string(openTags_.size() * 2, ' ') + "<text" + attributeText(attributes) + ">" + escaped(content) +
           "</text>\n";
}

// Also closes the root that the constructor put on the stack, so nothing may be added afterwards.
// The viewBox equals the size in pixels, so one unit of the coordinates is one pixel.
std::string SvgDocument::finish(double width, double height) {
  while (!openTags_.empty()) close();
  const Attributes root = {{"xmlns", "http://www.w3.org/2000/svg"},
                           {"width", px(width)},
                           {"height", px(height)},
                           {"viewBox", "0 0 " + px(width) + " " + px(height)},
                           {"font-family", "DejaVu Sans, Arial, sans-serif"},
                           {"font-size", "13"}};
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg" + attributeText(root) + ">\n" + body_;
}

}  // namespace wgindex::plot
