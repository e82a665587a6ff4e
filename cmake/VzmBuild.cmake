# Project-wide compiler settings and the helpers every folder uses.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# The layering check reads which sources are compiled against which Qt
# modules from the compile commands.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
# Everything is hidden unless exported on purpose (extern "C" entry points,
# exception types that cross module borders).
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

add_compile_options(-Wall -Wextra)
# The release and debug builds of g++ keep free of warnings: each one is an
# error. Not in the sanitizer builds, which compile at other optimisation
# levels and so meet other warnings, nor with another compiler (the fuzz
# build's clang).
option(VZM_WERROR "Treat g++'s warnings as errors (not in sanitizer or fuzz builds)" ON)
if(VZM_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT VZM_SANITIZE AND NOT VZM_TSAN
   AND NOT VZM_FUZZ)
  add_compile_options(-Werror)
endif()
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
# How the address sanitizer runs the tests. intercept_tls_get_addr=0: g++ 12's
# runtime records each dynamic TLS block (the thread-local data of a module
# loaded with dlopen) as it is first used, and where the block happens to
# start 16 bytes past a 4096-byte boundary it takes the allocator's chunk
# header in front of it for a header of old glibc versions and records that
# header's words as the block's place and size. The leak check at exit then
# reads that range and its tracer dies ("Tracer caught signal 11"). Without the
# interception the blocks are found as what they are, heap blocks reached
# from each thread's vector of TLS blocks, so nothing that only they hold is
# reported as leaked.
set(VZM_ASAN_OPTIONS "detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0")

# ThreadSanitizer over everything built here; Qt, Boost's compiled parts and
# the other system libraries stay uninstrumented, which the suppression file
# accounts for.
if(VZM_TSAN)
  if(VZM_SANITIZE)
    message(FATAL_ERROR "VZM_TSAN and VZM_SANITIZE exclude each other")
  endif()
  # -Wtsan says that the sanitizer does not model atomic_thread_fence, which
  # Boost.Asio's executors use; nothing of ours relies on fences.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()
set(VZM_TSAN_OPTIONS "suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan.supp:second_deadlock_stack=1")

# The plug-in folder as the console finds it beside vzm_console.so.
set(VZM_PLUGIN_DIR "${CMAKE_BINARY_DIR}/plugin")
file(MAKE_DIRECTORY "${VZM_PLUGIN_DIR}")

# plugin_folder builds everything the plug-in folder holds: the modules, the
# console libraries, the Designer plug-ins and the skin files drawn at build
# time. Tests that run the real plug-in from the folder depend on it.
add_custom_target(plugin_folder)
# vzm_plugin_folder_content(<target>...): targets whose output lies in the
# plug-in folder.
function(vzm_plugin_folder_content)
  add_dependencies(plugin_folder ${ARGN})
endfunction()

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
  vzm_plugin_folder_content(${name})
endfunction()

# --- Qt Designer plug-ins and precompiled headers ------------------------------

# Precompiled headers work with ccache only when it may ignore what it cannot
# see through them (defines made before the header, time macros) and accept
# a header created moments before the compile (the .gch itself): the
# launcher passes ccache those allowances.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache" AND NOT VZM_CCACHE_PCH_READY)
  set(VZM_CCACHE_SLOPPINESS "pch_defines,time_macros,include_file_mtime,include_file_ctime")
  set(CMAKE_CXX_COMPILER_LAUNCHER
    "${CMAKE_COMMAND}" -E env "CCACHE_SLOPPINESS=${VZM_CCACHE_SLOPPINESS}"
    ${CMAKE_CXX_COMPILER_LAUNCHER})
  set(VZM_CCACHE_PCH_READY ON)
endif()

# The runtime's core headers, which nearly every translation unit above the
# platform includes.
set(VZM_RUNTIME_PCH_HEADERS
  <pyx/results.h> <pyx/string.h> <pyx/objptr.h> <pyx/object.h> <pyx/exceptions.h>)

# Whether `target` links `wanted`, directly or through the libraries it links.
function(vzm_links_target target wanted out)
  set(${out} OFF PARENT_SCOPE)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current STREQUAL wanted)
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    get_target_property(type ${current} TYPE)
    get_target_property(linked ${current} INTERFACE_LINK_LIBRARIES)
    if(linked)
      list(APPEND pending ${linked})
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(linked ${current} LINK_LIBRARIES)
      if(linked)
        list(APPEND pending ${linked})
      endif()
    endif()
  endwhile()
endfunction()

# vzm_test_precompile_headers(<test>): gtest, and the runtime's core headers
# when the test links the runtime.
function(vzm_test_precompile_headers name)
  set(headers <gtest/gtest.h>)
  vzm_links_target(${name} pyx_runtime withRuntime)
  if(withRuntime)
    list(APPEND headers ${VZM_RUNTIME_PCH_HEADERS})
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# vzm_qt_precompile_headers(<target> Core|Widgets): QObject for QtCore code,
# all of QtWidgets for widget code.
function(vzm_qt_precompile_headers name part)
  if(part STREQUAL "Widgets")
    target_precompile_headers(${name} PRIVATE <QtWidgets>)
  else()
    target_precompile_headers(${name} PRIVATE <QObject> <QString> <QVariant>)
  endif()
endfunction()

# vzm_add_designer_plugin(<name> SOURCES ... LIBS ...): a Qt Designer widget
# plug-in, <name>.so (no "lib" prefix) in the plug-in folder's
# plugins/designer, where QUiLoader looks for it.
function(vzm_add_designer_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets UiPlugin)
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    AUTOMOC ON
    LIBRARY_OUTPUT_DIRECTORY "${VZM_PLUGIN_DIR}/plugins/designer")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Widgets Qt5::UiPlugin)
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  vzm_plugin_folder_content(${name})
  vzm_qt_precompile_headers(${name} Widgets)
endfunction()

# vzm_add_test(<name> SOURCES ... LIBS ... [QT]): one GoogleTest executable,
# registered with CTest. Every test runs with a private runtime folder and,
# for Qt, the offscreen platform.
function(vzm_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest vzm_test_main Threads::Threads)
  vzm_test_precompile_headers(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VZM_PLUGIN_DIR=${VZM_PLUGIN_DIR};ASAN_OPTIONS=${VZM_ASAN_OPTIONS};UBSAN_OPTIONS=print_stacktrace=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp;TSAN_OPTIONS=${VZM_TSAN_OPTIONS}"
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

# vzm_add_schema_module(<name> [HEADERS ...] [LIBS ...] [TEST_MODULES ...]):
# a metadata module laid out as every schema module is:
#   include/<name>/  its structures, offered as the INTERFACE target
#                    <name>_headers, which links HEADERS (the header targets
#                    of the modules whose structures these embed);
#   source/*.cpp     the module <name>.so, which also links LIBS (the contract
#                    header targets whose interfaces its proxies and stubs
#                    serve);
#   tests/*.cpp      the test program <name>_test, when a tests/*_test.cpp
#                    exists. It runs against the plug-in folder: <name> and
#                    the TEST_MODULES it loads beside it are built first, and
#                    each one's path is the definition <NAME>_MODULE_PATH.
function(vzm_add_schema_module name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS;TEST_MODULES" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}")

  add_library(${name}_headers INTERFACE)
  target_include_directories(${name}_headers INTERFACE "${dir}/include")
  target_link_libraries(${name}_headers INTERFACE pyx_runtime ${ARG_HEADERS})

  file(GLOB sources CONFIGURE_DEPENDS "${dir}/source/*.cpp")
  vzm_add_module(${name} SOURCES ${sources} LIBS pyx_runtime ${name}_headers ${ARG_LIBS})

  file(GLOB tests CONFIGURE_DEPENDS "${dir}/tests/*_test.cpp")
  if(NOT tests)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS "${dir}/tests/*.cpp")
  vzm_add_test(${name}_test SOURCES ${test_sources}
               LIBS pyx_runtime ${name}_headers ${ARG_LIBS} pyx_host_remoting vzm_test_support)
  add_dependencies(${name}_test ${name} ${ARG_TEST_MODULES})
  set(definitions "VZM_PLUGIN_DIR=\"${VZM_PLUGIN_DIR}\"")
  foreach(module IN ITEMS ${name} ${ARG_TEST_MODULES})
    string(TOUPPER "${module}" upper)
    list(APPEND definitions "${upper}_MODULE_PATH=\"$<TARGET_FILE:${module}>\"")
  endforeach()
  target_compile_definitions(${name}_test PRIVATE ${definitions})
endfunction()
