// What CHOLMOD's supernodal factorisation needs of the dense world, linked
// into the program with CHOLMOD's own archives: the dense kernels it calls
// (BLAS and LAPACK names, in Eigen's dense algebra, one thread), its OpenMP
// regions run on the calling thread, and the graph partitioner it may name
// but is never asked for (the analysis orders by AMD).
#pragma once

#include <cholmod.h>

// Starts `common` for the analysis: double precision, the AMD ordering
// alone, a supernodal LL' factorisation. Every CHOLMOD call of the program
// starts its workspace here.
void startCholmod(cholmod_common& common);
