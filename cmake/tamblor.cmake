# Shared build settings and the functions every folder uses.

set(TAMBLOR_BUNDLE_DIR ${CMAKE_BINARY_DIR}/bundles)

# Release: -O3 on the plain x86-64 baseline (no -march=native: users' machines may be older).
set(CMAKE_CXX_FLAGS_RELEASE "-O3 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O3 -DNDEBUG")

# "sanitize" configuration: AddressSanitizer + UndefinedBehaviorSanitizer.
set(CMAKE_CXX_FLAGS_SANITIZE "-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined")
set(CMAKE_C_FLAGS_SANITIZE "${CMAKE_CXX_FLAGS_SANITIZE}")
set(CMAKE_EXE_LINKER_FLAGS_SANITIZE "-fsanitize=address,undefined")
set(CMAKE_SHARED_LINKER_FLAGS_SANITIZE "-fsanitize=address,undefined")
set(CMAKE_MODULE_LINKER_FLAGS_SANITIZE "-fsanitize=address,undefined")

# "tsan" configuration: ThreadSanitizer, for the tests that call the bundles from two threads at once.
set(CMAKE_CXX_FLAGS_TSAN "-O1 -g -fno-omit-frame-pointer -fsanitize=thread")
set(CMAKE_C_FLAGS_TSAN "${CMAKE_CXX_FLAGS_TSAN}")
set(CMAKE_EXE_LINKER_FLAGS_TSAN "-fsanitize=thread")
set(CMAKE_SHARED_LINKER_FLAGS_TSAN "-fsanitize=thread")
set(CMAKE_MODULE_LINKER_FLAGS_TSAN "-fsanitize=thread")

add_compile_options(-Wall -Wextra)
include_directories(${CMAKE_SOURCE_DIR}/platform/common)

function(tamblor_add_dirs)
  foreach(_d IN LISTS ARGN)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${_d}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${_d} ${CMAKE_BINARY_DIR}/${_d})
    endif()
  endforeach()
endfunction()

# tamblor_bundle(NAME binaural-vst FORMAT vst|au SOURCES ... LIBRARIES ... [RESOURCES dir])
# Builds ${TAMBLOR_BUNDLE_DIR}/<NAME>.so, a self-contained module that exports only its entry points
# (functions marked TAMBLOR_EXPORT). Every bundle is appended to the global list the validators read.
function(tamblor_bundle)
  cmake_parse_arguments(B "" "NAME;FORMAT;RESOURCES" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT B_NAME OR NOT B_FORMAT)
    message(FATAL_ERROR "tamblor_bundle needs NAME and FORMAT")
  endif()
  set(_t bundle-${B_NAME})
  # Format entry glue (e.g. VSTPluginMain) is compiled into the module itself, so it stays exported
  # while --exclude-libs hides every symbol of the static libraries.
  get_property(_entry GLOBAL PROPERTY TAMBLOR_ENTRY_SOURCES_${B_FORMAT})
  add_library(${_t} MODULE ${B_SOURCES} ${_entry})
  set_target_properties(${_t} PROPERTIES
    OUTPUT_NAME ${B_NAME} PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${TAMBLOR_BUNDLE_DIR})
  target_link_libraries(${_t} PRIVATE ${B_LIBRARIES})
  target_link_options(${_t} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  target_compile_definitions(${_t} PRIVATE TAMBLOR_BUNDLE_NAME="${B_NAME}")
  if(B_RESOURCES)
    # Resources travel beside the module: <NAME>.so and <NAME>.resources/
    add_custom_command(TARGET ${_t} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${B_RESOURCES} ${TAMBLOR_BUNDLE_DIR}/${B_NAME}.resources)
  endif()
  set_property(GLOBAL APPEND PROPERTY TAMBLOR_BUNDLES "${B_NAME}:${B_FORMAT}")
  set_property(GLOBAL APPEND PROPERTY TAMBLOR_BUNDLE_TARGETS ${_t})
endfunction()

# tamblor_test(NAME name SOURCES ... LIBRARIES ... [BUNDLES name...]): a GoogleTest program, each case its own
# CTest test. It depends on every bundle of the build, or only on the BUNDLES named, so that a build of the
# program alone builds no more than it loads.
function(tamblor_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBRARIES;BUNDLES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE tamblor_testsupport ${T_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_BUNDLES)
    set(_bt "")
    foreach(_b IN LISTS T_BUNDLES)
      if(TARGET bundle-${_b})
        list(APPEND _bt bundle-${_b})
      endif()
    endforeach()
  else()
    get_property(_bt GLOBAL PROPERTY TAMBLOR_BUNDLE_TARGETS)
  endif()
  if(_bt)
    add_dependencies(${T_NAME} ${_bt})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # Parameterised cases are named by their own name generators; the raw parameter bytes would only
  # make the names unreadable.
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

# tamblor_bench(NAME name SOURCES ... LIBRARIES ...)
function(tamblor_bench)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBRARIES} benchmark::benchmark)
endfunction()
