/*
 * Solves the pencil's banded symmetric eigenvalue problem once, at construction, and keeps the
 * eigenvalues, so that each later residual trace is a plain sum over them.
 */
#include "tools/advise/pencil_eigenvalues.hpp"

#include <lapacke.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace wgindex::advise {
namespace {

std::vector<double> pencilEigenvalues(const SplinePencil& pencil) {
  // dsbgv overwrites both bands.
  std::vector<double> curvature = pencil.curvature;
  std::vector<double> tension = pencil.tension;
  std::vector<double> eigenvalues(static_cast<std::size_t>(pencil.order));
  // Job 'N' asks for no eigenvectors, so this single double only stands in for their array, with
  // leading dimension 1.
  double noVectors = 0.0;
  const lapack_int info = LAPACKE_dsbgv(LAPACK_COL_MAJOR, 'N', 'U', pencil.order, CURVATURE_BANDS - 1,
                                        TENSION_BANDS - 1, curvature.data(), CURVATURE_BANDS, tension.data(),
                                        TENSION_BANDS, eigenvalues.data(), &noVectors, 1);
  if (info != 0) {
    throw std::runtime_error("the spline's eigenvalue problem failed (LAPACK dsbgv " + std::to_string(info) + ")");
  }
  return eigenvalues;
}

}  // namespace

PencilEigenvalues::PencilEigenvalues(const SplinePencil& pencil) : eigenvalues_(pencilEigenvalues(pencil)) {}

double PencilEigenvalues::residualTrace(double p) const {
  double trace = 0.0;
  // A component with p mu = 1 adds 0.5 and one with p mu = 9 adds 0.9.
  for (double mu : eigenvalues_) trace += p * mu / (1.0 + p * mu);
  return trace;
}

}  // namespace wgindex::advise
