# Time against input size for lunora cyr2lat and uconv -x Belarusian-Latin/BGN.
#   gnuplot -e "data='times.dat'; out='time-vs-size.png'" bench/time-vs-size.gp
# data: one line per size: MiB, lunora seconds, uconv seconds.
set terminal pngcairo size 900,600 font "DejaVu Sans,11"
set output out
set title "Cyrillic to lacinka, whole program: time against input size (median of 5 runs)"
set xlabel "input size (MiB of UTF-8 Belarusian text)"
set ylabel "wall time (seconds)"
set logscale x 2
set logscale y 10
set xrange [0.8:80]
set xtics (1, 2, 4, 8, 16, 32, 64)
set format y "%g"
set grid xtics ytics mytics
set key top left
plot data using 1:3 with linespoints lw 2 pt 7 title "uconv -x Belarusian-Latin/BGN (ICU)", \
     data using 1:2 with linespoints lw 2 pt 5 title "lunora cyr2lat"
