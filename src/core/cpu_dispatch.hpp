#pragma once

// Kernels written for x86 vector units sit beside portable loops that give the same results;
// other processors build the portable loops only.
#if defined(__x86_64__) || defined(__i386__)
#define VELTRANO_X86 1
#endif

// Functions built for several instruction sets are picked by an ifunc resolver while the program
// is being loaded, before a ThreadSanitizer runtime can take the resolver's instrumented calls;
// such builds keep the portable version only.
#if defined(VELTRANO_X86) && !defined(__SANITIZE_THREAD__)
#define VELTRANO_TARGET_CLONES(...) __attribute__((target_clones(__VA_ARGS__)))
#else
#define VELTRANO_TARGET_CLONES(...)
#endif

namespace veltrano::core {

// Whether the processor runs AVX2 code, for kernels written for it beside a portable loop.
inline bool has_avx2() {
#if defined(VELTRANO_X86)
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return yes;
#else
  return false;
#endif
}

}  // namespace veltrano::core
