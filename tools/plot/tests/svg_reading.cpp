/*
 * Flattens an SVG document into a list of elements and answers questions about its panels from
 * that list. readSvg runs expat over the text, and the three handlers share one ParseState, whose
 * stack of open elements tells them where they are. Each element gets copies of its enclosing
 * groups' classes and ids as it opens, so the query functions can filter the list without a tree.
 */
#include "tools/plot/tests/svg_reading.hpp"

#include <expat.h>

#include <algorithm>

namespace wgindex::plot::testing {
namespace {

// Indices stay valid when elements grows and reallocates, which pointers would not.
struct ParseState {
  SvgReading* reading;
  std::vector<std::size_t> open;  // indices into elements of the open elements
};

void startElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* state = static_cast<ParseState*>(data);
  SvgElement e;
  e.tag = name;
  for (int i = 0; attributes[i] != nullptr; i += 2) e.attributes[attributes[i]] = attributes[i + 1];
  // The new element is not on the stack yet, so a g never counts as its own group. Groups lacking
  // a class or id add nothing to that list, so groupClasses and groupIds cannot be paired by
  // index.
  for (std::size_t index : state->open) {
    const SvgElement& outer = state->reading->elements[index];
    if (outer.tag != "g") continue;
    if (outer.attributes.count("class")) e.groupClasses.push_back(outer.attributes.at("class"));
    if (outer.attributes.count("id")) e.groupIds.push_back(outer.attributes.at("id"));
  }
  state->reading->elements.push_back(e);
  state->open.push_back(state->reading->elements.size() - 1);
}

void endElement(void* data, const XML_Char*) { static_cast<ParseState*>(data)->open.pop_back(); }

// expat may deliver one text in several pieces, without a terminating null, hence the append by
// length. Text goes to the innermost open element only.
void characters(void* data, const XML_Char* text, int length) {
  auto* state = static_cast<ParseState*>(data);
  if (!state->open.empty()) state->reading->elements[state->open.back()].text.append(text, static_cast<std::size_t>(length));
}

}  // namespace

SvgReading readSvg(const std::string& text) {
  SvgReading reading;
  ParseState state{&reading, {}};
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, startElement, endElement);
  XML_SetCharacterDataHandler(parser, characters);
  // The final 1 marks the text as complete, so an element left open is an error. Elements read
  // before an error stay in the reading.
  reading.wellFormed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  if (!reading.wellFormed) {
    reading.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                    std::to_string(XML_GetCurrentLineNumber(parser));
  }
  XML_ParserFree(parser);
  return reading;
}

// Compares the whole class attribute: "grid major" would not match "grid".
std::vector<SvgElement> elementsOf(const SvgReading& svg, const std::string& groupId, const std::string& cls) {
  std::vector<SvgElement> result;
  for (const SvgElement& e : svg.elements) {
    const bool inGroup = std::find(e.groupIds.begin(), e.groupIds.end(), groupId) != e.groupIds.end();
    const auto c = e.attributes.find("class");
    if (inGroup && c != e.attributes.end() && c->second == cls) result.push_back(e);
  }
  return result;
}

std::set<std::string> drawnSeries(const SvgReading& svg, const std::string& panel) {
  std::set<std::string> series;
  for (const SvgElement& e : svg.elements) {
    const bool inPanel = std::find(e.groupIds.begin(), e.groupIds.end(), panel) != e.groupIds.end();
    const bool data = std::find(e.groupClasses.begin(), e.groupClasses.end(), "data") != e.groupClasses.end();
    if (inPanel && data && e.attributes.count("class")) series.insert(e.attributes.at("class"));
  }
  return series;
}

std::set<std::string> legendSeries(const SvgReading& svg, const std::string& panel) {
  std::set<std::string> series;
  // at throws if a legend entry has no data-series.
  for (const SvgElement& e : elementsOf(svg, panel, "legend-entry")) series.insert(e.attributes.at("data-series"));
  return series;
}

}  // namespace wgindex::plot::testing
