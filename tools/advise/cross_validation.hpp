#pragma once
// Generalised cross-validation scores of the program's smoothing spline.
//
//   V(p)   = n |y - A(p) y|^2 / tr(I - A(p))^2
//   V_w(p) = (sum w) (sum w_i r_i^2) / (sum w_i (I - A(p))_ii)^2,  r = y - A(p) y
//
// V estimates the mean squared error of predicting a new sample from the
// spline, without knowing the noise level; its minimum balances the noise the
// spline keeps against the signal it smooths away. V_w does the same with each
// sample counted by its weight w_i, for samples whose errors matter unequally
// (V_w with unit weights is V). V takes its trace from the pencil's spectrum,
// O(n) per p; V_w needs the diagonal of I - A, from the band of the inverse,
// also O(n) per p.

#include <vector>

#include "tools/advise/pencil_eigenvalues.hpp"
#include "tools/advise/spline_pencil.hpp"

namespace wgindex::advise {

double crossValidationScore(const SplinePencil& pencil, const PencilEigenvalues& spectrum, double p);
double weightedCrossValidationScore(const SplinePencil& pencil, const std::vector<double>& weights, double p);

}  // namespace wgindex::advise
