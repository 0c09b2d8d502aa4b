#pragma once
// The generalised cross-validation score of the program's smoothing spline,
//
//   V(p) = n |y - A(p) y|^2 / tr(I - A(p))^2.
//
// V estimates the mean squared error of predicting a new sample from the
// spline, without knowing the noise level; its minimum balances the noise the
// spline keeps against the signal it smooths away. The trace comes from the
// pencil's spectrum, O(n) per p.

#include "tools/advise/pencil_eigenvalues.hpp"
#include "tools/advise/spline_pencil.hpp"

namespace wgindex::advise {

double crossValidationScore(const SplinePencil& pencil, const PencilEigenvalues& spectrum, double p);

}  // namespace wgindex::advise
