include(GoogleTest)

# Precompiled headers: the standard library, GLM, nlohmann-json and the test or benchmark
# framework, which were most of every file's parsing, are parsed once per kind of target (the
# folders' libraries, the tests, the benchmarks). One small owner target per kind precompiles
# them and the others reuse its header, so it is built with the same code-generation flags.
option(CLIENT_PCH "Precompile the heaviest shared headers" ON)
set(CLIENT_PCH_HEADERS
  <algorithm> <array> <chrono> <cmath> <cstdint> <cstring> <deque> <filesystem> <fstream>
  <functional> <map> <memory> <mutex> <optional> <set> <span> <sstream> <string> <string_view>
  <unordered_map> <utility> <vector>
  <glm/glm.hpp> <glm/gtc/quaternion.hpp> <nlohmann/json.hpp>)

# Test code itself needs no -O2: -O1 compiles it a quarter faster (the libraries under test keep
# their optimisation).
set(CLIENT_TEST_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O1>)

# Unity build: a target's files compile together, so the project's headers and the templates
# they use are parsed and instantiated once per unity file instead of once per file. A test
# binary is one unity file, a library one per eight files (a change recompiles fewer).
option(CLIENT_UNITY "Compile the targets' files together" ON)

function(client_unity name batch)
  if(NOT CLIENT_UNITY)
    return()
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Included into a unity file, a file's own types in an anonymous namespace look to g++ like
    # a header's.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

function(client_pch name kind)
  if(NOT CLIENT_PCH)
    return()
  endif()
  set(owner client_pch_${kind})
  if(NOT TARGET ${owner})
    if(kind STREQUAL "library")
      add_library(${owner} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_owner.cpp)
    else()
      add_executable(${owner} ${CMAKE_SOURCE_DIR}/cmake/pch_owner.cpp)
      set_target_properties(${owner} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
    endif()
    target_link_libraries(${owner} PRIVATE client_options nlohmann_json::nlohmann_json glm::glm)
    set(headers ${CLIENT_PCH_HEADERS})
    if(kind STREQUAL "test")
      target_link_libraries(${owner} PRIVATE GTest::gtest)
      target_compile_options(${owner} PRIVATE ${CLIENT_TEST_OPTIONS})
      list(APPEND headers <gtest/gtest.h>)
    elseif(kind STREQUAL "bench")
      target_link_libraries(${owner} PRIVATE benchmark::benchmark)
      list(APPEND headers <benchmark/benchmark.h>)
    endif()
    target_precompile_headers(${owner} PRIVATE ${headers})
  endif()
  target_precompile_headers(${name} REUSE_FROM ${owner})
  # Behind a precompiled header g++ 12 no longer takes the standard library's inlined string
  # copies for system code and reports bounds it misreads in them (the sanitizers check bounds).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
endfunction()

# client_library(name SOURCES ... [SEPARATE ...] LIBS ...): a folder's library
# (CLIENT_LIBRARY_KIND), its files compiled eight to a unity file; SEPARATE names the files that
# define a helper under the same name as another file of the folder, compiled on their own.
function(client_library name)
  cmake_parse_arguments(A "" "" "SOURCES;SEPARATE;LIBS" ${ARGN})
  if(A_SOURCES)
    add_library(${name} ${CLIENT_LIBRARY_KIND} ${A_SOURCES})
    target_link_libraries(${name} PUBLIC client_options ${A_LIBS})
    client_pch(${name} library)
    client_unity(${name} 8)
    if(A_SEPARATE)
      set_source_files_properties(${A_SEPARATE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  else()
    add_library(${name} INTERFACE)  # headers only, so far
    target_link_libraries(${name} INTERFACE client_options ${A_LIBS})
  endif()
endfunction()

# client_test(name SOURCES ... LIBS ...): a GoogleTest binary registered with ctest.
function(client_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE client_options ${A_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${CLIENT_TEST_OPTIONS})
  client_pch(${name} test)
  client_unity(${name} 0)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE CLIENT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" CLIENT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

# client_bench(name SOURCES ... LIBS ... [SMOKE_ARGS ...]): a Google Benchmark binary, built, run
# by scripts/bench; SMOKE_ARGS narrow its ctest run (say, to its smallest size).
function(client_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;SMOKE_ARGS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE client_options ${A_LIBS} benchmark::benchmark)
  client_pch(${name} bench)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  client_bench_smoke(${name} ${A_SMOKE_ARGS})
endfunction()

# Benchmarks also run once, briefly, under ctest so CI builds and exercises them.
function(client_bench_smoke name)
  add_test(NAME bench.${name} COMMAND ${name} --benchmark_min_time=0.01 --benchmark_repetitions=1 ${ARGN})
  set_tests_properties(bench.${name} PROPERTIES LABELS bench)
endfunction()
