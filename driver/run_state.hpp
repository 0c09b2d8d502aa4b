#pragma once
// Every value that more than one step of a run reads or writes. There is one
// RunState per run; every field starts at zero and is never cleared.

#include <cstdint>

#include "fit/gauss_fit.hpp"
#include "numeric/one_based_array.hpp"

namespace wgindex {

struct RunState {
  int32_t dataKind = 0;    // 1: the samples are intensities; otherwise field amplitudes
  float dx = 0.0f;         // sample spacing from xdat, then the smoothing's increment
  float guideDepth = 0.0f; // xdat line 2, then xPos(npts) - xPos(1)
  int32_t npts = 0;
  float lambda = 0.0f;
  float nSub = 0.0f;
  float waveNumber = 0.0f; // 6.28 / lambda
  int32_t nParam = 0;
  int32_t nn1 = 0;
  int32_t nn2 = 0;
  float smoothCount = 0.0f;
  float chi2 = 0.0f;

  PointArray xPos;
  PointArray yMeas;
  PointArray yRaw;
  PointArray xSmooth;
  PointArray ySmooth;
  PointArray deltaN;

  GaussVector gaussParam;  // baseline, index difference, 1/w^2, centre
  GaussVector gaussStep;
};

}  // namespace wgindex
