#pragma once
// What the program reconstructs from a guided mode, and what that says about
// the guide.
//
// The program takes the index difference as −(E″/E) / (2·nSub·k²) with
// k = 6.28/λ, while the guided TE field obeys E″ = −k0²·(n² − neff²)·E with the
// true k0 = 2π/λ. So what it reconstructs from a perfect measurement at a point
// of local index n is
//
//   δ(x) = ρ · (n(x)² − neff²) / (2·nSub),   ρ = (k0/k)² = (2π / 6.28)²,
//
// independent of λ, to first order n(x) − neff: negative wherever n(x) < neff,
// in the substrate and on the flanks of the guide. Far from the guide
// (n = nSub) it is the baseline
//
//   B = ρ · (nSub² − neff²) / (2·nSub) ≈ −ρ · (neff − nSub),
//
// solved exactly here for neff; all values in index units. A bell of peak dn
// in n(x) stands about ρ · dn · (1 + dn / (2·nSub)) above the baseline.
//
// In the substrate (n = nSub) the field of the mode decays away from the guide
// as exp(−γ·|x|), at the rate the true wave number k0 = 2π/λ sets (the field
// is the light's, not the program's, so 6.28 plays no part):
//
//   γ² = k0² · (neff² − nSub²),
//
// solved exactly here for neff, so that a measured decay gives the level of
// the guide's index.
//
// The refit reads the relation with ρ exact; the generator's truth evaluates it
// with the program's own 32-bit k and 2·nSub·k² (ProgramScale), so that it is
// the truth of the very numbers a run reads.

namespace wgindex::guide {

// (2π / 6.28)²: the program's wave number uses 6.28 for 2π.
double waveNumberRatio();

// neff − nSub from the baseline B, and d(neff − nSub)/dB.
double effectiveIndexAboveSubstrate(double baseline, double nSub);
double effectiveIndexSlope(double baseline, double nSub);

// The baseline that an effective index neff implies.
double baselineForEffectiveIndex(double neff, double nSub);

// δ = ρ · (n² − neff²) / (2·nSub): what the reconstruction gives at a point of
// local index n for a mode of effective index neff.
double indexDifference(double n, double neff, double nSub);

// The relation solved for the local index: the n at which a mode of effective
// index neff gives the reconstructed δ, n = √(neff² + 2·nSub·δ/ρ); NaN where
// no real index has that square (a δ far below the baseline, as noise gives
// where the field is dim).
double localIndex(double delta, double neff, double nSub);

// The substrate's decay rate γ [1/µm] of a mode of effective index neff at the
// wavelength λ [µm], and neff − nSub from a rate (0 for a rate of 0).
double substrateDecayRate(double neff, double nSub, double lambda);
double effectiveIndexFromDecay(double rate, double nSub, double lambda);

// The constants as the program forms them from the values it reads.
struct ProgramScale {
  float waveNumber = 0.0f;  // 6.28 / λ
  float indexScale = 0.0f;  // 2·nSub·waveNumber²
};

ProgramScale programScale(float lambda, float nSub);

// ρ as the program's rounded constants make it, (k0/k)² for the true vacuum
// wave number k0.
double programWaveNumberRatio(double k0, float nSub, const ProgramScale& scale);

// δ at a point of local index n, for a mode of effective index neff and the
// true vacuum wave number k0.
double idealIndexDifference(double n, double neff, double k0, const ProgramScale& scale);

}  // namespace wgindex::guide
