#pragma once
// An SVG document read back with a real XML parser (expat): whether it is
// well-formed, and its elements with their attributes, in document order.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace wgindex::plot::testing {

struct SvgElement {
  std::string tag;
  std::map<std::string, std::string> attributes;
  std::string text;
  std::vector<std::string> groupClasses;  // the classes of the enclosing g elements, outermost first
  std::vector<std::string> groupIds;
};

struct SvgReading {
  bool wellFormed = false;
  std::string error;  // expat's message and line when not
  std::vector<SvgElement> elements;
};

SvgReading readSvg(const std::string& text);

// The elements of a class within the group of the given id.
std::vector<SvgElement> elementsOf(const SvgReading& svg, const std::string& groupId, const std::string& cls);

// What a panel draws, the classes of the elements within its "data" groups,
// and the series its legend lists, the data-series of its "legend-entry"
// groups (tools/plot/panel_parts.hpp).
std::set<std::string> drawnSeries(const SvgReading& svg, const std::string& panel);
std::set<std::string> legendSeries(const SvgReading& svg, const std::string& panel);

}  // namespace wgindex::plot::testing
