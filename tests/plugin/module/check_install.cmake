# Installs a build into a scratch DESTDIR, as a packager does, and checks that
# exactly the expected files land there.
#   cmake -DBUILD=dir -DDESTDIR=dir -DEXPECTED="/abs/path/a;/abs/path/b" -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${DESTDIR}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${DESTDIR}"
                        ${CMAKE_COMMAND} --install "${BUILD}"
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
file(GLOB_RECURSE found LIST_DIRECTORIES false "${DESTDIR}/*")
set(landed "")
foreach(file IN LISTS found)
  string(LENGTH "${DESTDIR}" length)
  string(SUBSTRING "${file}" ${length} -1 path)
  list(APPEND landed "${path}")
endforeach()
list(SORT landed)
set(expected ${EXPECTED})
list(SORT expected)
file(REMOVE_RECURSE "${DESTDIR}")
if(NOT landed STREQUAL expected)
  string(REPLACE ";" "\n  " landed "${landed}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "installed:\n  ${landed}\nexpected:\n  ${expected}")
endif()
