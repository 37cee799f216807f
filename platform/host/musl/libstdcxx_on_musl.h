// Included before everything else in a program built on musl with GCC's libstdc++, which was
// configured for glibc. These are the few glibc names and extensions that libstdc++'s headers
// use, given in musl's terms.
#pragma once

#include <errno.h>
#include <locale.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

// The "gnu" locale model of <bits/c++locale.h>.
typedef locale_t __locale_t;

// glibc's character class bits, which <bits/ctype_base.h> names (used only by std::ctype, which
// no program here calls).
#define ZP_GLIBC_ISBIT(bit) ((bit) < 8 ? ((1 << (bit)) << 8) : ((1 << (bit)) >> 8))
enum {
  _ISupper = ZP_GLIBC_ISBIT(0),
  _ISlower = ZP_GLIBC_ISBIT(1),
  _ISalpha = ZP_GLIBC_ISBIT(2),
  _ISdigit = ZP_GLIBC_ISBIT(3),
  _ISxdigit = ZP_GLIBC_ISBIT(4),
  _ISspace = ZP_GLIBC_ISBIT(5),
  _ISprint = ZP_GLIBC_ISBIT(6),
  _ISgraph = ZP_GLIBC_ISBIT(7),
  _ISblank = ZP_GLIBC_ISBIT(8),
  _IScntrl = ZP_GLIBC_ISBIT(9),
  _ISpunct = ZP_GLIBC_ISBIT(10),
  _ISalnum = ZP_GLIBC_ISBIT(11)
};

// A deadline on `clock` as the same instant on CLOCK_REALTIME, which musl's timed waits take.
static inline struct timespec ZpRealtimeDeadline(clockid_t clock, const struct timespec* at) {
  struct timespec now, real;
  clock_gettime(clock, &now);
  clock_gettime(CLOCK_REALTIME, &real);
  long long ns =
      (at->tv_sec - now.tv_sec) * 1000000000LL + (at->tv_nsec - now.tv_nsec) + real.tv_nsec;
  real.tv_sec += (time_t)(ns / 1000000000LL);
  real.tv_nsec = (long)(ns % 1000000000LL);
  if (real.tv_nsec < 0) {
    real.tv_nsec += 1000000000L;
    real.tv_sec -= 1;
  }
  return real;
}

// glibc 2.30's waits on a chosen clock, which std::condition_variable and std::timed_mutex
// call.
static inline int pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex,
                                         clockid_t clock, const struct timespec* at) {
  if (clock == CLOCK_REALTIME) return pthread_cond_timedwait(cond, mutex, at);
  struct timespec real = ZpRealtimeDeadline(clock, at);
  return pthread_cond_timedwait(cond, mutex, &real);
}
static inline int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock,
                                          const struct timespec* at) {
  if (clock == CLOCK_REALTIME) return pthread_mutex_timedlock(mutex, at);
  struct timespec real = ZpRealtimeDeadline(clock, at);
  return pthread_mutex_timedlock(mutex, &real);
}

// renameat2 came to musl after 1.2.3; the system call is older.
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
static inline int renameat2(int fromDir, const char* from, int toDir, const char* to,
                            unsigned flags) {
  return (int)syscall(SYS_renameat2, fromDir, from, toDir, to, flags);
}
#endif
