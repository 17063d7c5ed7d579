# Sourced by the timing scripts: the median of the figures given (to $DIGITS decimals, 1
# unless set), their spread, and the ratio of two figures.
median() { python3 -c 'import sys,statistics; print("%.*f" % (int(sys.argv[1]), statistics.median(float(x) for x in sys.argv[2:])))' "${DIGITS:-1}" "$@"; }
spread() { python3 -c 'import sys; v=sorted(float(x) for x in sys.argv[1:]); print("min %.1f max %.1f" % (v[0], v[-1]))' "$@"; }
ratio() { python3 -c 'import sys; print("%.2f" % (float(sys.argv[1]) / float(sys.argv[2])))' "$1" "$2"; }
