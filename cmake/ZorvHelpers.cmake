# Small helpers so that a library, a test or a benchmark is one call.

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(zorv_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Applies the project's warning flags to a target of our own.
function(zorv_own_target target)
  target_compile_options(${target} PRIVATE ${ZORV_WARNING_FLAGS})
endfunction()

# zorv_add_library(name [SOURCES files...] [GLOB] [DEPENDS libs...] [PRIVATE_DEPENDS libs...])
# GLOB takes every .cpp of the folder and of its data/ subfolder.
# The library's include root is the repository root, so headers are included
# by their path ("dsp/framework/FxCommon.h").
function(zorv_add_library name)
  cmake_parse_arguments(ARG "GLOB" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(ARG_GLOB)
    file(GLOB globbed CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/data/*.cpp)
    list(APPEND sources ${globbed})
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
    zorv_own_target(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# zorv_add_test(name SOURCES files... [DEPENDS libs...] [NO_DISCOVER] [LABELS ...] [DISPLAY])
# One GoogleTest binary; each test case becomes its own CTest entry so that
# ctest -j spreads them over the cores. DISPLAY: its cases need the display
# fixture (tests/support/display/): they get the label "display" and the
# shared Xvfb.
function(zorv_add_test name)
  cmake_parse_arguments(ARG "NO_DISCOVER;NO_MAIN;DISPLAY" "TIMEOUT" "SOURCES;DEPENDS;LABELS" ${ARGN})
  set(fixture_properties)
  if(ARG_DISPLAY)
    list(APPEND ARG_LABELS display)
    set(fixture_properties FIXTURES_REQUIRED zorv_display)
    list(APPEND ARG_DEPENDS zorv_test_support_display)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  zorv_own_target(${name})
  target_link_libraries(${name} PRIVATE zorv_test_support ${ARG_DEPENDS})
  if(NOT ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  # The ThreadSanitizer run (scripts/test --tsan) builds only these.
  if("tsan" IN_LIST ARG_LABELS)
    if(NOT TARGET zorv_tsan_tests)
      add_custom_target(zorv_tsan_tests)
    endif()
    add_dependencies(zorv_tsan_tests ${name})
  endif()
  if(ARG_NO_DISCOVER)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}" ${fixture_properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}" ${fixture_properties})
  endif()
endfunction()

# zorv_add_tests_in_folder(DEPENDS libs...): every *_test.cpp of the folder
# becomes its own test binary named after the file.
function(zorv_add_tests_in_folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  list(SORT tests)
  foreach(file IN LISTS tests)
    if(file IN_LIST ARG_EXCLUDE)
      continue()
    endif()
    get_filename_component(stem ${file} NAME_WE)
    zorv_add_test(${stem} SOURCES ${file} DEPENDS ${ARG_DEPENDS})
  endforeach()
endfunction()

# zorv_add_benchmark(name SOURCES files... [DEPENDS libs...])
# Benchmarks are built by every build and run by hand (bench/README.md);
# bench/CMakeLists.txt adds a short smoke run of each to CTest.
function(zorv_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;SMOKE_ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zorv_own_target(${name})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_DEPENDS})
  add_test(NAME smoke.${name} COMMAND ${name} --benchmark_min_time=0.001 ${ARG_SMOKE_ARGS})
  set_tests_properties(smoke.${name} PROPERTIES TIMEOUT 300 LABELS bench)
endfunction()

# zorv_add_generator(name SOURCES files... OUTPUTS repo/relative/paths... [DEPENDS libs...] [NO_SANITIZE_CHECK])
# A developer tool that writes checked-in data. It is run as
#   <generator> <output-root>
# and writes each of its OUTPUTS under that root at its repository path.
# scripts/regen-data runs every generator with the repository as the root; the
# CTest entry regen.<name> runs it into a temporary folder and compares each
# output with the checked-in file (numbers within 1e-7).
function(zorv_add_generator name)
  cmake_parse_arguments(ARG "NO_SANITIZE_CHECK" "" "SOURCES;OUTPUTS;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zorv_own_target(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY ZORV_GENERATORS "$<TARGET_FILE:${name}>")
  if(ZORV_SANITIZE AND ARG_NO_SANITIZE_CHECK)
    return()
  endif()
  string(REPLACE ";" "|" outputs "${ARG_OUTPUTS}")
  add_test(NAME regen.${name}
           COMMAND ${CMAKE_COMMAND}
                   -DGENERATOR=$<TARGET_FILE:${name}>
                   -DCOMPARE=$<TARGET_FILE:zorv_datacompare>
                   -DSOURCE_ROOT=${PROJECT_SOURCE_DIR}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/regen-${name}
                   -DOUTPUTS=${outputs}
                   -P ${PROJECT_SOURCE_DIR}/cmake/ZorvRegenCheck.cmake)
  set_tests_properties(regen.${name} PROPERTIES TIMEOUT 600 LABELS regen)
endfunction()

# zorv_embed_module_version(target [VERSION a.b.c.d])
# Puts the module's version into an ELF note of the target (a program or a
# shared library): name "ZORV", type 1, four 32-bit numbers. The crash
# handler reads it from the loaded module and the crash reporter from the
# file (platform/crash/ModuleVersion.h). Without VERSION: the project's.
function(zorv_embed_module_version target)
  cmake_parse_arguments(ARG "" "VERSION" "" ${ARGN})
  set(version "${ARG_VERSION}")
  if(version STREQUAL "")
    set(version "${PROJECT_VERSION}")
  endif()
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "zorv_embed_module_version(${target}): '${version}' is not four numbers a.b.c.d")
  endif()
  set(parts ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  foreach(part IN LISTS parts)
    if(part GREATER 65535)
      message(FATAL_ERROR "zorv_embed_module_version(${target}): '${version}' has a number above 65535")
    endif()
  endforeach()
  string(REPLACE ";" ", " numbers "${parts}")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/module-version/${target}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT [=[
// Made by zorv_embed_module_version: the version note of @target@ (@version@).
asm(".pushsection .note.zorv.version, \"a\", %note\n"
    ".balign 4\n"
    ".long 5\n"    // name size: "ZORV" and its zero
    ".long 16\n"   // four 32-bit numbers
    ".long 1\n"    // the version note
    ".asciz \"ZORV\"\n"
    ".balign 4\n"
    ".long @numbers@\n"
    ".popsection\n");
]=] @ONLY)
  target_sources(${target} PRIVATE ${source})
endfunction()
