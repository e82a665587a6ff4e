# Project-wide compiler settings and the helpers every folder uses.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# Everything is hidden unless exported on purpose (extern "C" entry points,
# exception types that cross module borders).
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

add_compile_options(-Wall -Wextra)
# Modules must really unload when the service manager frees them: unique
# symbols (emitted for some inline statics) would pin a module in memory.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-gnu-unique)
endif()
# g++ 12 at -O3 miscompiles calls through a second interface base that it
# speculatively devirtualises to an override's non-virtual thunk when IPA-CP
# clones the target (the out pointer receives a constant argument): see
# component/pyx/tests/thunk_codegen_test.cpp. Cloning is what -O3 adds over
# -O2 there; everything else of -O3 stays.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-ipa-cp-clone)
endif()
add_compile_definitions(BOOST_BIND_GLOBAL_PLACEHOLDERS)

# The fuzz build instruments everything it links into the targets.
if(VZM_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VZM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The plug-in folder as the console finds it beside vzm_console.so.
set(VZM_PLUGIN_DIR "${CMAKE_BINARY_DIR}/plugin")
file(MAKE_DIRECTORY "${VZM_PLUGIN_DIR}")

# vzm_add_module(<name> SOURCES ... LIBS ...): a deliverable shared object
# named <name>.so (no "lib" prefix) placed in the plug-in folder.
function(vzm_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY "${VZM_PLUGIN_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()

# vzm_add_test(<name> SOURCES ... LIBS ... [QT]): one GoogleTest executable,
# registered with CTest. Every test runs with a private runtime folder and,
# for Qt, the offscreen platform.
function(vzm_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VZM_PLUGIN_DIR=${VZM_PLUGIN_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1"
    TIMEOUT 600)
endfunction()

# vzm_add_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program.
# CI runs each one briefly so that it keeps working.
function(vzm_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY VZM_BENCHES ${name})
endfunction()
