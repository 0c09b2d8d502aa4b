#pragma once
// The exact TE modes of a symmetric step-index slab: a core of index `core`
// and half-width a between claddings of index `cladding`, at wavelength λ.
// With u = κa and v = γa, u² + v² = V² (V = k0 a √(core² − cladding²)), and
// u tan u = v for the even modes, −u cot u = v for the odd ones, with the m-th
// mode's u in (mπ/2, (m+1)π/2). The effective index follows from κ:
// neff² = core² − κ²/k0². The reference the finite-difference solver is held
// to, since the slab's jumps are the hardest case of its three-point scheme.

namespace wgindex::guide {

struct StepIndexSlab {
  double core = 0.0;
  double cladding = 0.0;
  double halfWidth = 0.0;  // µm
  double lambda = 0.0;     // µm
};

double normalisedFrequency(const StepIndexSlab& s);
// Mode m (0 = fundamental), by bisection of the dispersion relation to the
// last bit of u.
double exactSlabIndex(const StepIndexSlab& s, int m);
int exactSlabModeCount(const StepIndexSlab& s);

}  // namespace wgindex::guide
