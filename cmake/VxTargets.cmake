# Helpers shared by every folder of the tree.

# Warnings are on for every build; VX_WERROR makes them errors.
set(VX_WARNINGS -Wall -Wextra)
if(VX_WERROR)
  list(APPEND VX_WARNINGS -Werror)
endif()

# vx_library(NAME SOURCES ... [LIBS ...]): a static library of our own code.
function(vx_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# vx_executable(NAME SOURCES ... [LIBS ...]): a program of our own code.
function(vx_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
endfunction()

# vx_test(NAME [CONCURRENT] SOURCES ... [LIBS ...] [LOCK name]): a GoogleTest
# program registered with ctest, one ctest entry per test case (they run in
# parallel). Tests that use machine-wide named objects under fixed names pass
# LOCK, so that no two of them run at the same time. Programs that run threads
# of their own or other processes say CONCURRENT: their tests get the label
# "concurrent", the ones scripts/test --tsan runs (ctest -L concurrent).
# Data files are found through TestDataPath() of tests/common/test_vectors.h.
function(vx_test name)
  cmake_parse_arguments(ARG "CONCURRENT" "LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vx_test_support GTest::gtest_main)
  set(properties TIMEOUT 300)
  if(ARG_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_CONCURRENT)
    list(APPEND properties LABELS concurrent)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${properties})
endfunction()

# vx_benchmark(NAME SOURCES ... [LIBS ...]): a Google Benchmark program (not run by the tests).
function(vx_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# vx_use_pcsc_harness(TARGET): a test or benchmark that runs emulated tokens
# behind a private pcscd (scripts/pcsc-harness, Linux only) through the
# fixture in tests/common/pcsc_harness.h.
function(vx_use_pcsc_harness target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/pcsc_harness.cpp)
  target_compile_definitions(${target} PRIVATE
    VX_PCSC_HARNESS="${PROJECT_SOURCE_DIR}/scripts/pcsc-harness"
    VX_BUILD_ROOT="${PROJECT_BINARY_DIR}")
  add_dependencies(${target} token-emulator ifd-vtok pcsc-wait-cards)
endfunction()
