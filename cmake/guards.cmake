# Build-wide guard rails, off by default so an ordinary build stays fast and forgiving; CI turns
# each on in a build folder of its own. Set before any target is defined, so every target (the
# libraries, the program, the tests, the benchmarks) is built the same way.

option(ORVEX_WERROR "Treat compiler warnings (-Wall -Wextra) as errors" OFF)
option(ORVEX_SANITIZE "Instrument with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(ORVEX_WERROR)
  add_compile_options(-Werror)
endif()

if(ORVEX_SANITIZE)
  # Undefined behaviour aborts instead of printing and carrying on, so it fails the test that
  # caused it; the frame pointer keeps the reports' stacks complete in optimized code.
  set(ORVEX_SANITIZER_FLAGS
      -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${ORVEX_SANITIZER_FLAGS})
  add_link_options(${ORVEX_SANITIZER_FLAGS})
endif()
