#pragma once
// What the program reconstructs from a perfect measurement. It takes the index
// difference as −(E″/E) / (2·nSub·k²) with k = 6.28/λ, while the field obeys
// E″ = −k0² (n² − neff²) E with the true k0 = 2π/λ; so it finds
//
//   δ(x) = ρ · (n(x)² − neff²) / (2·nSub),   ρ = (k0/k)² = (2π/6.28)²,
//
// to first order n(x) − neff: negative wherever the local index lies below
// the mode's effective index, in the substrate and on the flanks of the guide.

namespace wgindex::synth {

// The constants as the program forms them from the values it reads.
struct ProgramScale {
  float waveNumber = 0.0f;  // 6.28 / λ
  float indexScale = 0.0f;  // 2·nSub·waveNumber²
};

ProgramScale programScale(float lambda, float nSub);

// δ at a point of local index n, for a mode of effective index neff and the
// true vacuum wave number k0.
double idealIndexDifference(double n, double neff, double k0, const ProgramScale& scale);

}  // namespace wgindex::synth
