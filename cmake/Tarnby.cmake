# Shared build helpers: one test binary per area, keeping moc in step with the sources, and
# compiling sources in groups.

option(TARNBY_UNITY "Compile the sources of each group in cmake/UnityGroups.cmake as one unit" ON)
include(${CMAKE_CURRENT_LIST_DIR}/UnityGroups.cmake)

# Compiles the target's grouped sources as one unit per group, so the headers they share are read
# once instead of once per source. The unit files are ours rather than CMake's: they include the
# sources by paths relative to the checkout, so the compiler cache also serves another checkout.
function(tarnby_unity target)
  if(NOT TARNBY_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  set(groups "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE OUTPUT_VARIABLE absolute)
    cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
    set(group "${TARNBY_UNITY_GROUP_${relative}}")
    if(group STREQUAL "")
      continue()
    endif()
    list(APPEND groups ${group})
    string(APPEND unit_${group} "#include \"${relative}\"\n")
    set_source_files_properties(${absolute} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  list(REMOVE_DUPLICATES groups)
  foreach(group IN LISTS groups)
    set(unit ${CMAKE_BINARY_DIR}/unity/${group}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "${unit_${group}}")
    target_sources(${target} PRIVATE ${unit})
    # g++ takes an included source for a header and warns at every type of its anonymous namespace.
    set_source_files_properties(${unit} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endforeach()
  if(groups)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  endif()
endfunction()

# Test code is built to compile quickly: its bodies call the app's code, which keeps its own
# optimisation, so optimising them only costs compile time (a quarter of a test unit's, a third
# under the sanitizers).
function(tarnby_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0>)
endfunction()

# tarnby_add_test_area(<area> SOURCES <files...> [SCREENS] [MEASURES <gtest patterns...>]
#                      [PARTS <test suites...>])
# One executable per area keeps link time down; CTest runs each area as one test. The tests that
# MEASURES names (memory or time) run as their own CTest test, <area>_measures, labelled
# no-sanitizer: a sanitizer's allocator and slowdown would make their figures meaningless. Each test
# suite that PARTS names runs as a CTest test of its own, <area>_<suite>, beside the rest: the long
# suites of an area run side by side. The limit of each is for a machine at several times its core
# count, where a sanitizer build's test runs up to a hundred times slower than on a quiet machine
# (the long quarantine list: 1,700 s): only a hang reaches it.
function(tarnby_add_test_area area)
  cmake_parse_arguments(ARG "SCREENS" "" "SOURCES;MEASURES;PARTS" ${ARGN})
  set(target tests_${area})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE tarnby_test_support GTest::gtest GTest::gmock)
  tarnby_test_code(${target})
  if(ARG_SCREENS)
    target_link_libraries(${target} PRIVATE tarnby_screens Qt6::Widgets Qt6::Test)
  endif()
  tarnby_unity(${target})
  set(elsewhere ${ARG_MEASURES})
  foreach(suite ${ARG_PARTS})
    list(APPEND elsewhere "${suite}.*")
  endforeach()
  set(tests ${area})
  if(elsewhere)
    list(JOIN elsewhere ":" elsewhere)
    add_test(NAME ${area} COMMAND ${target} --gtest_filter=-${elsewhere})
  else()
    add_test(NAME ${area} COMMAND ${target})
  endif()
  list(JOIN ARG_MEASURES ":" measures)
  foreach(suite ${ARG_PARTS})
    set(filter "${suite}.*")
    if(measures)
      string(APPEND filter "-${measures}")
    endif()
    add_test(NAME ${area}_${suite} COMMAND ${target} --gtest_filter=${filter})
    list(APPEND tests ${area}_${suite})
  endforeach()
  if(ARG_MEASURES)
    add_test(NAME ${area}_measures COMMAND ${target} --gtest_filter=${measures})
    set_tests_properties(${area}_measures PROPERTIES LABELS no-sanitizer)
    list(APPEND tests ${area}_measures)
  endif()
  set_tests_properties(${tests} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TARNBY_BUILD_DIR=${CMAKE_BINARY_DIR}"
    TIMEOUT 2700)
endfunction()

# Ninja reruns moc only when a file it scanned before changes, so a newly added Q_OBJECT header is
# missed in an existing build. Every reconfigure (which adding a source causes) drops the stamp, so
# moc looks again; it regenerates only what changed.
function(tarnby_autogen_follows_sources target)
  file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
endfunction()
