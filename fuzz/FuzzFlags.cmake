# MERIDA_FUZZ=ON: every library and target is instrumented for libFuzzer with ASan and
# UBSan; the fuzz targets alone link the libFuzzer driver. Nothing else is built: no Qt,
# no tests, no benchmarks (libFuzzer and the sanitizers want one compiler for all of it).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "MERIDA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
set(MERIDA_BUILD_QT OFF CACHE BOOL "" FORCE)
set(MERIDA_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(MERIDA_BUILD_BENCH OFF CACHE BOOL "" FORCE)
# Any undefined behaviour stops the run like a crash, so libFuzzer keeps the input.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
