#pragma once
// The central band of the inverse of a symmetric positive definite band
// matrix, from the Cholesky factor B = U'U that LAPACK's dpbtrf leaves in upper
// band storage. LAPACK offers the factor and solves with it, but no selected
// inverse; solving for every unit column would cost O(n^2) per matrix, while
// the recursion of Takahashi (Hutchinson and de Hoog for splines) needs only
// the band itself, O(n kd^2):
//
//   U Z = U'^-1, lower triangular with diagonal 1 / U(i, i), so for j >= i
//   Z(i, j) = (delta(i, j) / U(i, i) - sum_{k = i+1}^{i+kd} U(i, k) Z(k, j)) / U(i, i),
//
// taken for i from the last row up and, within a row, for j from the edge of
// the band inwards; every Z(k, j) it needs lies in the band and is known.
//
// Accepts the factor of an order >= 1 matrix with kd superdiagonals (leading
// dimension kd + 1); returns Z's upper band in the same storage.

#include <vector>

namespace wgindex::advise {

std::vector<double> inverseBand(const std::vector<double>& factor, int order, int superdiagonals);

}  // namespace wgindex::advise
