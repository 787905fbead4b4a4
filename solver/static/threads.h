#pragma once
// How many threads the solution may use: the cores that the other work on
// the machine leaves free, and the limit given to the libraries the sparse
// solver calls (OpenMP teams, the BLAS).
namespace solver::threads {

// Processors online minus the load of the other processes (the one-minute
// load average, less this process's own running thread), at least 1.
int freecores();

// Lets the libraries of the sparse solver use at most `n` threads: the BLAS
// gets n threads, and OpenMP teams shrink with the load of the machine
// (threads that would only wait for a core are not started; a waiting
// thread sleeps instead of spinning).
void limitlibrarythreads(int n);

}  // namespace solver::threads
