#!/bin/sh
# Makes this example in the current directory. First frame.tif, what a lab's
# camera records of the buried crystal guide of buried-crystal (lambda 0.633
# um, nSub 2.2, dn 0.01, w 5 um) at its output facet: a 16-bit frame of 128
# columns along the guide and 400 rows across it, 3.45 um pixels behind a 40x
# objective (0.08625 um in the object plane), the guide's centre 17 um below
# the first row, 1 % pixel noise, the stripe dimming by a fifth towards its
# ends; with its truth.txt. Then the whole analysis into run/, with the
# effective index that a prism coupler would give. 20 copies keep the
# calibration, and the test that regenerates this example byte for byte, to
# a few seconds.
set -e
synth=${WGINDEX_SYNTH:?set WGINDEX_SYNTH to the wgindex-synth program}
analyse=${WGINDEX_ANALYSE:?set WGINDEX_ANALYSE to the wgindex-analyse program}
"$synth" . --image frame.tif --lambda 0.633 --nsub 2.2 --dn 0.01 --width 5 --centre 17 \
  --dx 0.08625 --npts 400 --lines 128 --noise 0.01 --envelope 0.2 --seed 1
"$analyse" frame.tif run --lambda 0.633 --nsub 2.2 --pixel 3.45 --magnification 40 \
  --neff 2.20907617691 --copies 20
