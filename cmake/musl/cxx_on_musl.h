/* SPDX-License-Identifier: MIT */
/* What the headers of a C++ library configured for glibc ask of the C library, given on musl: its
   version test (no glibc: every test fails), its name of the locale type, and the declaration of a
   wait that only inline code never called names (no program links it). */
#ifndef TELEMETRY_CXX_ON_MUSL_H
#define TELEMETRY_CXX_ON_MUSL_H
#define __GLIBC_PREREQ(major, minor) 0
#include <locale.h>
#include <pthread.h>
#include <time.h>
typedef locale_t __locale_t;
#ifdef __cplusplus
extern "C" int pthread_cond_clockwait(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);
#endif
#endif
