#pragma once

#include <cstdio>
#include <cstdlib>

// A rule of the fuzz target: when it does not hold, say which and stop, so
// that libFuzzer keeps the input and the corpus replay fails.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
