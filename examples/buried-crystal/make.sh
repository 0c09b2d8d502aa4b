#!/bin/sh
# Writes this example's xdat, dfield.dat, answers.txt and truth.txt into the
# current directory: a buried Gaussian guide in a high-index crystal
# (substrate 2.2, dn 0.01, w 5 um) at 0.633 um, clean intensities every 0.2 um.
exec "${WGINDEX_SYNTH:?set WGINDEX_SYNTH to the wgindex-synth program}" . \
  --lambda 0.633 --nsub 2.2 --dn 0.01 --width 5 --centre 20 --dx 0.2 --npts 200
