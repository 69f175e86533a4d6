include(GoogleTest)

# client_library(name SOURCES ... LIBS ...): a folder's library (CLIENT_LIBRARY_KIND).
function(client_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(A_SOURCES)
    add_library(${name} ${CLIENT_LIBRARY_KIND} ${A_SOURCES})
    target_link_libraries(${name} PUBLIC client_options ${A_LIBS})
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
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  client_bench_smoke(${name} ${A_SMOKE_ARGS})
endfunction()

# Benchmarks also run once, briefly, under ctest so CI builds and exercises them.
function(client_bench_smoke name)
  add_test(NAME bench.${name} COMMAND ${name} --benchmark_min_time=0.01 --benchmark_repetitions=1 ${ARGN})
  set_tests_properties(bench.${name} PROPERTIES LABELS bench)
endfunction()
