#!/bin/sh
# Writes this example's xdat, dfield.dat, answers.txt and truth.txt into the
# current directory: the buried crystal guide of buried-crystal, measured with
# detector noise of 0.5 % of the peak intensity and smoothed accordingly.
exec "${WGINDEX_SYNTH:?set WGINDEX_SYNTH to the wgindex-synth program}" . \
  --lambda 0.633 --nsub 2.2 --dn 0.01 --width 5 --centre 20 --dx 0.2 --npts 200 \
  --noise 0.005 --seed 1
