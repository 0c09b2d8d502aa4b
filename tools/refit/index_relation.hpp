#pragma once
// What the reconstructed index difference says about the guide.
//
// The program takes the index difference as −(E″/E) / (2·nSub·k²) with
// k = 6.28/λ, while the guided field obeys E″ = −k0²·(n² − neff²)·E with the
// true k0 = 2π/λ. So what it reconstructs at a point of local index n is
//
//   δ(x) = ρ · (n(x)² − neff²) / (2·nSub),   ρ = (2π / 6.28)²,
//
// independent of λ, and negative wherever n(x) < neff. Far from the guide
// (n = nSub) it is the baseline
//
//   B = ρ · (nSub² − neff²) / (2·nSub) ≈ −ρ · (neff − nSub),
//
// solved exactly here for neff; all values in index units. A bell of peak dn
// in n(x) stands about ρ · dn · (1 + dn / (2·nSub)) above the baseline.

namespace wgindex::refit {

// (2π / 6.28)²: the program's wave number uses 6.28 for 2π.
double waveNumberRatio();

// neff − nSub from the baseline B, and d(neff − nSub)/dB.
double effectiveIndexAboveSubstrate(double baseline, double nSub);
double effectiveIndexSlope(double baseline, double nSub);

// The baseline that an effective index neff implies.
double baselineForEffectiveIndex(double neff, double nSub);

}  // namespace wgindex::refit
