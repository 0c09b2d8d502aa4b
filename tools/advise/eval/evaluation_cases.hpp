#pragma once
// The synthetic guides the advice is judged on, in sets that share no
// guide, wavelength or seed with the held-out set:
//
// - "check": a dozen cases, guides like those of the advisor's own tests, all
//   at 0.633 um, with 0.5 % and 2 % noise, seed 1: the fast test that keeps
//   the figures from rotting runs these.
// - "tuning": what the advisor's rule was calibrated on: the check set's
//   guides and six more at 0.532 to 2 um (field amplitudes, a cut tail, a
//   wide glass guide among them), at 0.5 %, 1 % and 2 % noise, seeds 2 to 8.
// - "held-out": the figures docs/evaluation.md quotes: buried and surface guides in
//   crystal and glass, at 0.78 to 1.55 um (the telecom bands 1.31 and
//   1.55 um among them), with intensities and field amplitudes, a profile
//   whose tail the frame cuts off and a coarsely sampled one, at 0.5 %, 1 %
//   and 2 % noise, seeds 101 to 105.
//
// caseSet returns the cases of the set named, or an empty list for an unknown
// name.

#include <string>
#include <vector>

#include "tools/advise/eval/synthetic_case.hpp"

namespace wgindex::evaluation {

std::vector<CaseSetup> caseSet(const std::string& name);

}  // namespace wgindex::evaluation
