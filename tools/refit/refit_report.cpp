/*
 * Turns the results of a refit run into the console report and into the JSON record, building
 * strings and writing no file itself. reportText and reportJson walk the same RefitResults in the
 * same order: refit, calibration, calibration at the level, level, profile. Each passes the parts
 * that are present to a small function returning one piece of text or JSON. An empty optional, or
 * a calibration with 0 copies, drops its section or swaps in the reason for its absence. Positions
 * arrive as the program's x and are converted through the context's ReportedPositions when they
 * are printed, so a new position must take that route too.
 */
#include "tools/refit/refit_report.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "runfiles/json_record.hpp"
#include "runfiles/refit_record.hpp"
#include "runfiles/run_files.hpp"
#include "tools/guide/index_relation.hpp"

namespace wgindex::refit {

namespace json = runfiles::json;
using runfiles::refitNumber;

// The length vsnprintf returns is ignored, so a longer result is cut without notice. That is why
// the failure and note texts, whose length is not known here, are joined with + instead of passing
// through a %s. Class types cannot go through the variable arguments to printf formatting, so a
// std::string has to be handed over as c_str().
std::string format(const char* pattern, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, pattern);
  std::vsnprintf(text, sizeof text, pattern, arguments);
  va_end(arguments);
  return text;
}

namespace {

// ---- text ----

// A position as the user reads it: "u 17 um (x 10.44)" or "x 10.44 um".
std::string position(const ReportContext& c, double x) {
  if (!c.positions.measured) return format("x %.7g um", x);
  return format("u %.7g um (x %.7g)", c.positions.at(x), x);
}

// Both ends are the program's x, converted here; a caller must not convert them first. Four digits
// are enough for a range, where position gives seven.
std::string stretch(const ReportContext& c, double from, double to) {
  if (!c.positions.measured) return format("x %.4g to %.4g um", from, to);
  return format("u %.4g to %.4g um; x %.4g to %.4g", c.positions.at(from), c.positions.at(to), from, to);
}

// Counts of zero are skipped and the rest joined by commas: zeros 3, unlisted 0, replaced 2 gives
// "3 not reconstructed (0.0), 2 whose negative smoothed field was replaced by 1e-5". With all
// three at zero the text is "none".
std::string leftOut(const RefitSummary& s) {
  std::string text;
  auto add = [&text](int count, const char* what) {
    if (count == 0) return;
    text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + what;
  };
  add(s.zeros, "not reconstructed (0.0)");
  add(s.unlisted, "with a smoothed field below 1e-5 (bare second difference)");
  add(s.replaced, "whose negative smoothed field was replaced by 1e-5");
  return text.empty() ? "none" : text;
}

// A word in `instead` takes the place of the 1-sigma, for values that were held and not fitted.
// Both formats keep the column widths 13, 14 and 12 of the table's header in refitText, so a
// change of width has to be made in all of them.
std::string estimateLine(const char* name, const Estimate& e, const char* unit, const char* instead = nullptr) {
  if (instead != nullptr) return format("  %-13s %14.7g   %-12s %s\n", name, e.value, instead, unit);
  return format("  %-13s %14.7g   %-12.2g %s\n", name, e.value, e.sigma, unit);
}

// The centre in the reported coordinate, the program's x beside it.
std::string centreLine(const ReportContext& c, const Estimate& centre) {
  // The sigma is carried over unchanged, which holds as long as the conversion only shifts or
  // mirrors x and does not scale it.
  const Estimate shown{c.positions.at(centre.value), centre.sigma};
  std::string line = estimateLine("centre c", shown, "um");
  // estimateLine ends its line with a newline, so the addition goes in before that last character:
  // "... um" becomes "... um, u (x 10.44)" on the same line.
  if (c.positions.measured) line.insert(line.size() - 1, format(", u (x %.7g)", centre.value));
  return line;
}

std::string refitText(const RefitSummary& s, const ReportContext& c) {
  // refitRun copies the requested neff into the summary, so its presence tells that the baseline
  // was held. This is also true of the refit at the level's neff, where the user gave none.
  const bool fixed = s.neff.has_value();
  std::string text = "points used: " + std::to_string(s.pointsUsed) + " (" + stretch(c, s.xLow, s.xHigh) +
                     "); left out: " + leftOut(s) + "\n";
  text += format("substrate index nSub = %.7g", c.nSub);
  if (c.lambda) text += format(", wavelength %.7g um", *c.lambda);
  text += "\n";
  if (fixed) text += format("baseline fixed by neff = %.7g: B = rho (nSub^2 - neff^2) / (2 nSub)\n", *s.neff);
  text += "start: " + s.origin + "\n\n";

  // The header uses the widths of estimateLine, with %14s standing over its %14.7g.
  text += format("  %-13s %14s   %-12s %s\n", "", "value", "1-sigma", "unit");
  text += estimateLine("amplitude A", s.amplitude, "index");
  text += estimateLine("width w", s.width, "um");
  text += centreLine(c, s.centre);
  text += estimateLine("baseline B", s.baseline, "index", fixed ? "(fixed)" : nullptr);
  // The empty string fills the 1-sigma column, so that the unit still lines up with the rows
  // above.
  text += format("  %-13s %14.7g   %-12s index\n", "residual RMS", s.residualRms, "");
  text += "\n";
  // With neff fixed, refitRun stores a sigma of exactly 0; the word "(fixed)" is printed so that
  // this does not read as a measured precision. Otherwise the sigma is the baseline's, multiplied
  // by the absolute slope of neff against B.
  if (fixed) {
    text += format("  %-13s %14.7g   %-12s index   as given\n", "neff - nSub", s.neffMinusNsub.value, "(fixed)");
  } else {
    text += format("  %-13s %14.7g   %-12.2g index   neff - nSub = sqrt(nSub^2 - 2 nSub B / rho) - nSub\n",
                   "neff - nSub", s.neffMinusNsub.value, s.neffMinusNsub.sigma);
  }
  // Worked numbers for the relation: nSub = 1.5 and neff = 1.502 give (2.25 - 2.256004) / 3 =
  // -0.0020013, and times rho = 1.0010147 a baseline of about -0.0020034, close to -(neff - nSub)
  // = -0.002. The amplitude follows from putting n = nSub + dn and n = nSub into delta(x) and
  // subtracting.
  text += format(
      "  from delta(x) = rho (n(x)^2 - neff^2) / (2 nSub), rho = (2 pi / 6.28)^2 = %.7f: the\n"
      "  baseline B = rho (nSub^2 - neff^2) / (2 nSub) is about -(neff - nSub), and the amplitude\n"
      "  A about rho dn (1 + dn / (2 nSub)), for a guide of peak index nSub + dn\n",
      guide::waveNumberRatio());

  if (s.programFit) {
    // The order is the one programResult fills: centre, index difference, distribution length,
    // baseline. The values are in the program's own units, not multiplied by FILE_SCALE as the
    // start values made from them are, so they are printed without dividing.
    const auto& p = *s.programFit;
    text += format(
        "\nthe program's own fit: centre %s, index difference %.7g, distribution length %.7g um,\n"
        "baseline %.7g (its search keeps the baseline at 0 or above)\n",
        position(c, p[0]).c_str(), p[1], p[2], p[3]);
  }
  if (s.centreOutside()) {
    text += "\nwarning: the centre lies outside the points used; they do not fix the peak of the profile\n";
  }
  // This is appended as a plain string and not as a format, so its per cent signs stand single; in
  // a call of format they must be doubled, as in levelText.
  text +=
      "\nnote: the 1-sigma values above are those of the curve fit alone, which takes the\n"
      "residuals as independent; the smoothed profile's are strongly correlated. The smoothing\n"
      "of the measured profile flattens the curvature that the index is taken from, and so\n"
      "biases the parameters beyond them: the width comes out too large, by several per cent\n"
      "at 0.5 % noise and more at higher noise, and the baseline, with it neff - nSub, may lie\n"
      "far off.\n";
  return text;
}

// The copies' noise and where it came from.
std::string noiseModelText(const NoiseModel& noise) {
  // Any source other than NOISE_FROM_PREPARE_RECORD gets the second wording, so a further kind of
  // noise model needs a branch of its own here.
  const bool prepared = noise.source == NOISE_FROM_PREPARE_RECORD;
  return format("  the copies' noise: sigma^2(y) = a + b y at a sample of value y, a = %.4g, b = %.4g,\n  %s\n",
                noise.a, noise.b,
                prepared ? "prepare.json's model of the camera's read and shot noise in dfield.dat's samples"
                         : "from the run's samples where the mode has died out (no noise model in prepare.json)");
}

// `fixed` says how neff was held: "(given)", "(fixed)", or nothing (found).
std::string calibratedText(const CalibratedGuide& g, const ReportContext& c, const char* refit, const char* fixed) {
  // Serves both calibrations: `refit` names the refit whose result the copies reproduce on
  // average, either the one printed above or the one at the level's neff. A guide whose steps did
  // not settle is still reported, with the warning in the brackets.
  std::string text = format(
      "\nThe guide n(x) = nSub + dn exp(-((x - c)/w)^2) whose measurement, smoothed and\n"
      "reconstructed by wgindex and refitted here, gives on average %s\n"
      "(%d copies per simulation, %d refits in the last, steps: %d%s); its 1-sigma includes\n"
      "the smoothing's share:\n",
      refit, g.copies, g.refits, g.steps, g.settled ? "" : ", NOT SETTLED: treat with care");
  text += estimateLine("dn", g.dn, "index");
  text += estimateLine("width w", g.width, "um");
  text += centreLine(c, g.centre);
  text += estimateLine("neff - nSub", g.neffMinusNsub, "index", fixed);
  text += noiseModelText(g.noise);
  // The means rest on g.refits copies, so when some dropped out the reader is told the first
  // reason.
  if (g.refits < g.copies) text += "  (copies without a refit: " + g.firstFailure + ")\n";
  return text;
}

std::string attemptLine(const CalibrationAttempt& a, const ReportContext& c) {
  std::string text = "  " + a.role + ": ";
  // A dn that is not finite marks a candidate whose dn is not a number to show but follows from
  // the neff held; printing it would put "nan" into the report.
  text += std::isfinite(a.dn) ? format("dn %.4g, ", a.dn) : std::string("dn for the given neff, ");
  text += format("w %.4g um, c %s: ", a.width, position(c, a.centre).c_str());
  // Leaves before the counts and the miss, which describe copies that were refitted.
  if (a.gaveNothing) return text + "gave nothing: " + a.failure + "\n";
  text += format("%d of %d copies refitted, their mean %.3g scatters from the run's refit", a.refits, a.copies,
                 a.miss);
  return text + "\n";
}

// The sentence begun here is completed by the attempts, or by "nothing." when there were none. The
// failure is followed by a full stop and a newline, so the reason should come without its own.
std::string calibrationFailureText(const CalibrationOutcome& o, const ReportContext& c) {
  std::string text = "\nThe calibration found no guide. It looked for the guide n(x) = nSub + dn exp(-((x - c)/w)^2)\n"
                     "whose copies (" +
                     std::to_string(o.copies) +
                     " noisy copies of its mode, each reconstructed by wgindex and refitted) give on\n"
                     "average the run's refit, and simulated";
  if (o.attempts.empty()) {
    text += " nothing.\n";
  } else {
    text += ":\n";
    for (const CalibrationAttempt& a : o.attempts) text += attemptLine(a, c);
  }
  text += "Why it failed: " + o.failure + ".\n";
  text += "So profile.csv has no band (delta_sigma, n_sigma).\nWhat you can do:\n";
  // Advice to give neff is pointless to a user who has done so. In the calibration at the level's
  // neff the flag is still false, since that neff was estimated and not given.
  if (!c.neffGiven) {
    text +=
        "  - give the mode's effective index, measured separately (a prism coupler): --neff N\n"
        "    (wgindex-analyse --neff N); the baseline is then fixed and the calibration seeks w and c alone;\n";
  }
  text +=
      "  - more copies: a larger R of --calibrate R (wgindex-analyse --copies R), when copies gave no\n"
      "    refit or their scatter hid the steps;\n"
      "  - a wider crop: a frame that holds more of the mode's flanks and tails, so that the range of\n"
      "    the reconstruction, and with it the refit, reaches further from the core.\n";
  return text;
}

// The line grows in stages and returns at the first thing that is lacking: no value gives "none"
// with the note, a value without sigma gives the value with the note, and both give the 1-sigma
// with its copies. The stretch includes both its ends, so first 40 and last 59 make 20 samples.
std::string estimateText(const LevelEstimate& e, const ReportContext& c) {
  std::string text = "  " + e.method + ": ";
  if (e.stretch) {
    text += stretch(c, e.stretchFrom, e.stretchTo) + ", " + std::to_string(e.stretch->last - e.stretch->first + 1) +
            " samples: ";
  }
  if (!e.value) {
    text += "none: " + e.note;
    // The edge of the substrate helps where no stretch was found; with a stretch, its own limits
    // already stand earlier in the line.
    if (!e.stretch && e.substrateEdge) text += " (the substrate from " + position(c, *e.substrateEdge) + ")";
    return text + "\n";
  }
  text += format("%.5g", *e.value);
  if (e.sigma) {
    text += format(" +- %.2g (%d of %d copies", *e.sigma, e.copiesUsed, e.copies);
    // The bracket opened before "of %d copies" is still open here, so either branch has to close
    // it and end the line.
    return text + (e.background ? format("; a noise level of background: %.2g)\n", *e.background) : ")\n");
  }
  return text + ", no calibrated 1-sigma: " + e.note + "\n";
}

std::string levelText(const Level& level, const ReportContext& c) {
  // A given neff needs no estimates, tests or decision, so the paragraph ends here. The offset is
  // dereferenced unchecked: a level marked as given must hold neffMinusNsub.
  if (level.given) {
    return format("\nlevel of n(x): neff = %.9g, given by --neff (neff - nSub = %.7g)\n", c.nSub + *level.neffMinusNsub,
                  *level.neffMinusNsub);
  }
  std::string text =
      "\nThe level of n(x), neff - nSub: each estimate's 1-sigma is the root-mean-square miss of the\n"
      "same estimator on a calibration's copies from their guide's own neff - nSub (a substrate decay's\n"
      "on the copies at its level, when they were made; the refit's baseline's on the free refit's):\n";
  for (const LevelEstimate& e : level.estimates) text += estimateText(e, c);
  // Agreement can be tested from two decays up. Whoever fills the Level must set combinedValue and
  // combinedSigma whenever `combined` has more than one entry, since both are dereferenced without
  // a check.
  if (level.combined.size() > 1) {
    text += format("  the substrate decays combined (their copies' correlation kept): %.5g +- %.2g; chi-square %.3g,\n"
                   "    %s the 95 %% point %.3g: they %s\n",
                   *level.combinedValue, *level.combinedSigma, level.chiSquare, level.agree ? "at most" : "above",
                   level.chiSquareLimit, level.agree ? "agree" : "disagree");
  }
  // This test compares against the constant for one degree of freedom, while the combined test
  // above brings its own limit in the Level.
  if (level.baselineChiSquare) {
    text += format("  the refit's baseline against the substrate decay: chi-square %.3g, %s the 95 %% point %.3g\n",
                   *level.baselineChiSquare, level.baselineAgrees ? "at most" : "above", CHI_SQUARE_95_ONE);
  }
  // A determined level must hold neffMinusNsub, which is dereferenced here. Otherwise the closing
  // paragraph adds a full stop after the reason, so the reason should come without one.
  if (level.determined) {
    return text + format(
                      "level of n(x): neff - nSub = %.6g +- %.2g (neff = %.9g), from %s; its 1-sigma is within\n"
                      "%.3g (%.3g of dn %.3g) and is part of n_sigma in every row of profile.csv: a share common\n"
                      "to all rows, since one level moves them all together\n",
                      *level.neffMinusNsub, level.sigma, c.nSub + *level.neffMinusNsub, level.source.c_str(),
                      level.tolerance, LEVEL_SHARE_OF_DN, level.dn);
  }
  return text + "level of n(x): UNDETERMINED: " + level.reason +
         ".\n"
         "  profile.csv holds delta (n(x) - neff) with its band and leaves n empty. The mode's effective\n"
         "  index measured separately (a prism coupler) gives the level: --neff N (wgindex-analyse --neff N).\n";
}

// The calibration passed in is the first one, not the one at the level's neff, so the band is
// described by the first guide's curves.
std::string profileText(const IndexProfileTable& t, const Level& level, const CalibrationOutcome& o,
                        const ReportContext& c) {
  std::string text = format("\n%s: the %zu points of the range; x_um in %s, x_program_um the program's x;\n",
                            std::string(runfiles::PROFILE_TABLE).c_str(), t.rows.size(),
                            c.positions.description().c_str());
  // What decides is whether an offset is present, not `determined`, so a given neff takes the
  // first branch too.
  text += level.neffMinusNsub
              ? format("n from neff = %.9g (%s); ", c.nSub + *level.neffMinusNsub, level.source.c_str())
              : std::string("n left empty: the level is undetermined; ");
  text += format("%d points trusted (computed, smoothed amplitude at least %g of its peak); ", t.trusted,
                 TRUSTED_FIELD_SHARE);
  // Three endings: a guide gives the band and the number of its curves, a calibration that ran
  // without finding one gives no band, and with 0 copies the text points to --calibrate.
  if (o.guide) {
    return text + format("the bands delta_sigma%s at %d points from the %zu copies of the calibrated guide\n",
                         level.neffMinusNsub ? " and n_sigma" : "", t.banded, o.guide->curves.size());
  }
  return text + (o.copies > 0 ? "no band: the calibration found no guide\n" : "no band without --calibrate\n");
}

// The refit and calibration with neff at the substrate decay's level.
std::string levelCalibrationText(const RefitResults& r, const ReportContext& c) {
  // Called when the level's calibration has copies above 0, even if its refit failed. A guide is
  // reported in full; a refit without a guide gets the list of attempts and advice; without a
  // refit there was nothing to calibrate against, and the one line of failure is enough.
  std::string text = "\nWith neff at the level the substrate decay gives, the run was refitted and calibrated again,\n"
                     "so that the copies decay into the substrate as the run does:\n";
  if (r.levelRefit) {
    const RefitSummary& s = *r.levelRefit;
    text += format("  refit with neff - nSub = %.6g: amplitude %.6g, width %.5g um, centre %s\n",
                   s.neffMinusNsub.value, s.amplitude.value, s.width.value, position(c, s.centre.value).c_str());
  }
  if (r.levelCalibration.guide) {
    return text + calibratedText(*r.levelCalibration.guide, c, "that refit", "(fixed)");
  }
  if (r.levelRefit) return text + calibrationFailureText(r.levelCalibration, c);
  return text + "  " + r.levelCalibration.failure + "\n";
}

// ---- JSON ----

std::string estimateJson(const Estimate& e) {
  return json::Object().add("value", refitNumber(e.value)).add("sigma", refitNumber(e.sigma)).inlineText();
}

// Holds the centre twice, converted under "value" and as the program's x under "program_x", so
// that a script can compare it with the program's files without undoing the conversion.
std::string centreJson(const Estimate& centre, const ReportContext& c) {
  return json::Object()
      .add("value", refitNumber(c.positions.at(centre.value)))
      .add("sigma", refitNumber(centre.sigma))
      .add("program_x", refitNumber(centre.value))
      .inlineText();
}

std::string positionsJson(const ReportContext& c) {
  return json::Object()
      .add("coordinate", json::text(c.positions.name()))
      .add("measured", json::truth(c.positions.measured))
      .add("from_surface", json::truth(c.positions.fromSurface))
      .add("offset_um", refitNumber(c.positions.offset))
      .add("description", json::text(c.positions.description()))
      .text(1);
}

// Adds to the caller's object instead of returning one, so the refit's members stand at the top
// level of the record and not under a key of their own.
void addRefit(json::Object& o, const RefitSummary& s, const ReportContext& c) {
  o.add("amplitude", estimateJson(s.amplitude))
      .add("width", estimateJson(s.width))
      .add("centre", centreJson(s.centre, c))
      .add("baseline", json::Object()
                           .add("value", refitNumber(s.baseline.value))
                           .add("sigma", refitNumber(s.baseline.sigma))
                           .add("fixed", json::truth(s.neff.has_value()))
                           .inlineText())
      .add("residual_rms", refitNumber(s.residualRms))
      .add("neff_minus_nsub", refitNumber(s.neffMinusNsub.value))
      .add("neff_minus_nsub_sigma", refitNumber(s.neffMinusNsub.sigma))
      .add("points_used", json::whole(s.pointsUsed))
      .add("points_from", refitNumber(c.positions.at(s.xLow)))
      .add("points_to", refitNumber(c.positions.at(s.xHigh)))
      .add("points_left_out", json::Object()
                                  .add("not_reconstructed", json::whole(s.zeros))
                                  .add("below_field_threshold", json::whole(s.unlisted))
                                  .add("field_replaced", json::whole(s.replaced))
                                  .inlineText())
      .add("start", json::text(s.origin));
}

// Written under "calibrated" or "calibrated_at_level", with the same keys in both, so one reader
// can handle either.
std::string calibratedJson(const CalibratedGuide& g, const ReportContext& c) {
  return json::Object()
      .add("dn", estimateJson(g.dn))
      .add("width", estimateJson(g.width))
      .add("centre", centreJson(g.centre, c))
      .add("neff_minus_nsub", refitNumber(g.neffMinusNsub.value))
      .add("neff_minus_nsub_sigma", refitNumber(g.neffMinusNsub.sigma))
      .add("copies", json::whole(g.copies))
      .add("refits", json::whole(g.refits))
      .add("steps", json::whole(g.steps))
      .add("settled", json::truth(g.settled))
      .add("noise_model", json::Object()
                              .add("source", json::text(g.noise.source))
                              .add("a", refitNumber(g.noise.a))
                              .add("b", refitNumber(g.noise.b))
                              .inlineText())
      .text(1);
}

std::string attemptJson(const CalibrationAttempt& a, const ReportContext& c) {
  return json::Object()
      .add("role", json::text(a.role))
      .add("dn", refitNumber(a.dn))
      .add("width", refitNumber(a.width))
      .add("centre", refitNumber(c.positions.at(a.centre)))
      .add("refits", json::whole(a.refits))
      .add("copies", json::whole(a.copies))
      .add("miss", refitNumber(a.miss))
      .add("failure", a.failure.empty() ? json::NONE : json::text(a.failure))
      .inlineText();
}

std::string calibrationFailureJson(const CalibrationOutcome& o, const ReportContext& c) {
  json::Array attempts;
  for (const CalibrationAttempt& a : o.attempts) attempts.add(attemptJson(a, c));
  // The number given to text() follows the depth of nesting: 0 for the record, 1 for an object in
  // it, 2 for an array inside that object.
  return json::Object().add("why", json::text(o.failure)).add("attempts", attempts.text(2)).text(1);
}

std::string levelEstimateJson(const LevelEstimate& e, const ReportContext& c) {
  json::Object o;
  o.add("method", json::text(e.method))
      .add("value", refitNumber(e.value))
      .add("sigma", refitNumber(e.sigma))
      .add("copies_used", json::whole(e.copiesUsed))
      .add("copies", json::whole(e.copies))
      .add("copies_bias", refitNumber(e.copiesBias))
      .add("copies_scatter", refitNumber(e.copiesScatter))
      .add("background", refitNumber(e.background));
  // The keys "from", "to" and "samples" exist only for an estimate with a stretch; a reader must
  // test for them, while the other keys are there in every estimate.
  if (e.stretch) {
    o.add("from", refitNumber(c.positions.at(e.stretchFrom)))
        .add("to", refitNumber(c.positions.at(e.stretchTo)))
        .add("samples", json::whole(static_cast<long long>(e.stretch->last - e.stretch->first + 1)));
  }
  return o.add("note", e.note.empty() ? json::NONE : json::text(e.note)).inlineText();
}

std::string levelJson(const Level& level, const ReportContext& c) {
  json::Array estimates;
  for (const LevelEstimate& e : level.estimates) estimates.add(levelEstimateJson(e, c));
  // The offset may be absent when the level is undetermined, so neff is formed only from a value
  // that exists: nSub 1.5 and an offset of 0.002 give 1.502.
  const std::optional<double> neff =
      level.neffMinusNsub ? std::optional<double>(c.nSub + *level.neffMinusNsub) : std::nullopt;
  // Every key is written in each state, with json::NONE or an empty value's form where it does not
  // apply, such as the tolerance of a given level. The factor neff / n comes from holding delta
  // fixed in n^2 - neff^2, which gives n dn = neff dneff: a level sigma of 1e-4 at neff 1.502 and
  // n 1.51 adds about 9.95e-5 to n_sigma. A given level adds no share.
  return json::Object()
      .add("determined", json::truth(level.determined))
      .add("given", json::truth(level.given))
      .add("neff", refitNumber(neff))
      .add("neff_minus_nsub", refitNumber(level.neffMinusNsub))
      .add("sigma", level.determined ? refitNumber(level.sigma) : json::NONE)
      .add("source", level.source.empty() ? json::NONE : json::text(level.source))
      .add("share_of_dn", refitNumber(LEVEL_SHARE_OF_DN))
      .add("dn", level.given ? json::NONE : refitNumber(level.dn))
      .add("tolerance", level.given ? json::NONE : refitNumber(level.tolerance))
      .add("estimates", estimates.text(2))
      .add("chi_square", level.combined.size() > 1 ? refitNumber(level.chiSquare) : json::NONE)
      .add("chi_square_limit", level.combined.size() > 1 ? refitNumber(level.chiSquareLimit) : json::NONE)
      .add("agree", json::truth(level.agree))
      .add("baseline_chi_square", refitNumber(level.baselineChiSquare))
      .add("in_every_n_sigma",
           json::text(level.determined && !level.given
                          ? "n_sigma holds the level's 1-sigma times neff / n: a share common to every row"
                          : "none"))
      .add("reason", level.reason.empty() ? json::NONE : json::text(level.reason))
      .add("gives_the_level",
           level.determined ? json::NONE
                            : json::text("--neff N: the mode's effective index measured separately (a prism coupler)"))
      .text(1);
}

// "copies" counts the curves the guide holds, not the copies asked for, and is 0 when there is no
// guide.
std::string profileJson(const IndexProfileTable& t, const CalibrationOutcome& o, const ReportContext& c) {
  return json::Object()
      .add("file", json::text(std::string(runfiles::PROFILE_TABLE)))
      .add("rows", json::whole(static_cast<long long>(t.rows.size())))
      .add("trusted", json::whole(t.trusted))
      .add("banded", json::whole(t.banded))
      .add("copies", json::whole(o.guide ? static_cast<long long>(o.guide->curves.size()) : 0))
      .add("x_um", json::text(c.positions.description()))
      .add("x_offset_um", refitNumber(c.positions.offset))
      .add("trusted_field_share", refitNumber(TRUSTED_FIELD_SHARE))
      .text(1);
}

}  // namespace

std::string reportText(const RefitResults& r, const ReportContext& c) {
  std::string text = "Refit of indy.dat" + (c.logName.empty() ? "" : " with " + c.logName) + "\n";
  text += "positions: " + c.positions.description() + (c.positions.measured ? "; the program's x beside it" : "") +
          "\n";
  text += r.summary ? refitText(*r.summary, c) : "no refit: " + r.refitFailure + "\n";
  // The order of the tests matters: a guide first, then copies above 0 as the sign of a
  // calibration that failed, and last the hint about --calibrate, left out when there is no refit
  // to calibrate.
  if (r.calibration.guide) {
    text += calibratedText(*r.calibration.guide, c, "the refit above", c.neffGiven ? "(given)" : nullptr);
  } else if (r.calibration.copies > 0) {
    text += calibrationFailureText(r.calibration, c);
  } else if (r.summary) {
    text += "--calibrate R gives intervals that include the smoothing's share.\n";
  }
  if (r.levelCalibration.copies > 0) text += levelCalibrationText(r, c);
  if (r.level) text += levelText(*r.level, c);
  // The paragraph says where n comes from, so it needs the level as well as the table; reportJson
  // writes its profile object from the table alone.
  if (r.profile && r.level) text += profileText(*r.profile, *r.level, r.calibration, c);
  return text;
}

std::string reportJson(const RefitResults& r, const ReportContext& c, const std::vector<RecordMember>& more) {
  json::Object o;
  o.add("format", json::text(runfiles::formatText(runfiles::REFIT_FORMAT)))
      .add("positions", positionsJson(c))
      .add("refitted", json::truth(r.summary.has_value()));
  if (r.summary) {
    addRefit(o, *r.summary, c);
  } else {
    o.add("refit_failure", json::text(r.refitFailure));
  }
  // When neither key is present, no calibration was run; a reader can tell that from a failed one,
  // which leaves "calibration_failure".
  if (r.calibration.guide) {
    o.add("calibrated", calibratedJson(*r.calibration.guide, c));
  } else if (r.calibration.copies > 0) {
    o.add("calibration_failure", calibrationFailureJson(r.calibration, c));
  }
  if (r.levelCalibration.copies > 0) {
    if (r.levelCalibration.guide) {
      o.add("calibrated_at_level", calibratedJson(*r.levelCalibration.guide, c));
    } else {
      o.add("calibration_at_level_failure", calibrationFailureJson(r.levelCalibration, c));
    }
  }
  if (r.level) o.add("level", levelJson(*r.level, c));
  if (r.profile) o.add("profile", profileJson(*r.profile, r.calibration, c));
  // m.json goes in as it is, so the caller must hand over finished JSON, with strings already
  // quoted and escaped.
  for (const RecordMember& m : more) o.add(m.key, m.json);
  o.add("made_from", runfiles::madeFromJson(c.files)).add("wrote", runfiles::wroteJson(c.files));
  return o.text(0) + "\n";
}

}  // namespace wgindex::refit
