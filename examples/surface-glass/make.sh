#!/bin/sh
# Writes this example's xdat, dfield.dat, answers.txt and truth.txt into the
# current directory: a shallow surface guide in glass (substrate 1.5, dn 0.01,
# w 4 um, centred on the surface, air above) at 1.55 um, clean intensities
# every 0.2 um from the surface down.
exec "${WGINDEX_SYNTH:?set WGINDEX_SYNTH to the wgindex-synth program}" . \
  --lambda 1.55 --nsub 1.5 --dn 0.01 --width 4 --centre 0 --dx 0.2 --npts 150 --surface
