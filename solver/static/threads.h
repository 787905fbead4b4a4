#pragma once
// How many threads the solution may use: the cores that the other work on
// the machine leaves free, and the limit given to the libraries that the
// sparse solver calls (the BLAS, their OpenMP loops).
namespace solver::threads {

// Processors online minus the work of the other processes, at least 1:
// the larger of the one-minute load average (less this thread) and the
// threads runnable at this moment (less this one), so that work started
// just before the run counts at once.
int freecores();

// Lets the libraries that the sparse solver calls use at most `n` threads:
// the BLAS gets n threads; with n = 1 the libraries' OpenMP loops run on
// the calling thread, so that no idle team spins on a busy machine.
void limitlibrarythreads(int n);

// Stops the threads that the BLAS started for itself when it was loaded and
// leaves the libraries one thread (limitlibrarythreads(1)): derbin calls it
// once, at its start.
void stopidlelibrarythreads();

}  // namespace solver::threads
