# A build of the GTK-free rooms under AddressSanitizer and UndefinedBehaviorSanitizer, with the
# libFuzzer targets when the compiler is clang (make fuzz; build/sanitize).
option(VELLTAX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzzers" OFF)
if(VELLTAX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Coverage for the fuzzers in every room they reach; only the fuzzers link libFuzzer itself.
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()
