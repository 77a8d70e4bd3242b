# pemu_add_fuzz_target(NAME name TEST test SOURCES ... [PARSERS ...]
#                      [PRODUCT_LIBS ...] [LIBS ...] [MAX_LEN bytes] [CORPUS folder])
# A fuzz target whose committed corpus (fuzz/corpus/ beside the calling file,
# or CORPUS there) every build replays as the test `test`, through
# <name>_replay. SOURCES are the harness's own; PARSERS are the program's
# sources it drives, which the libFuzzer build compiles with coverage, and
# which every other build already has in PRODUCT_LIBS: the replay links those
# instead of compiling the same sources again. A clang build
# with PEMU_FUZZ also links <name>_fuzzer with libFuzzer (part of the target
# `fuzzers`) and adds the test <name>_fuzz, labelled fuzz, which fuzzes from a
# scratch copy of the corpus for PEMU_FUZZ_SECONDS with the dictionary
# fuzz/<name>.dict when there is one (scripts/fuzz-run). MAX_LEN bounds the
# inputs (4096 bytes unless given).
#
# A libFuzzer build also lists each target for the long runs of scripts/fuzz
# in fuzz-targets/<name> of the build folder: four lines, the fuzzer, the
# committed corpus folder, MAX_LEN and the dictionary (empty when none).
set(PEMU_FUZZ_SECONDS 5 CACHE STRING "How long each fuzz test fuzzes (libFuzzer builds)")
set(PEMU_FUZZ_TARGET_LIST ${CMAKE_BINARY_DIR}/fuzz-targets)
# Written anew at every generation: a target removed leaves no line behind.
file(REMOVE_RECURSE ${PEMU_FUZZ_TARGET_LIST})

function(pemu_add_fuzz_target)
  cmake_parse_arguments(F "" "NAME;TEST;MAX_LEN;CORPUS" "SOURCES;PARSERS;PRODUCT_LIBS;LIBS"
    ${ARGN})
  if(NOT F_CORPUS)
    set(F_CORPUS fuzz/corpus)
  endif()
  set(corpus_dir ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
  file(GLOB corpus CONFIGURE_DEPENDS ${corpus_dir}/*)
  if(NOT TARGET pemu_fuzz_replay_main)
    # The replays' main(), compiled once for all of them.
    add_library(pemu_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
  endif()
  add_executable(${F_NAME}_replay ${F_SOURCES})
  target_include_directories(${F_NAME}_replay PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${F_NAME}_replay PRIVATE pemu_fuzz_replay_main ${F_PRODUCT_LIBS} ${F_LIBS})
  add_test(NAME ${F_TEST} COMMAND ${F_NAME}_replay ${corpus})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND PEMU_FUZZ)
    add_executable(${F_NAME}_fuzzer ${F_SOURCES} ${F_PARSERS})
    target_include_directories(${F_NAME}_fuzzer PRIVATE ${PROJECT_SOURCE_DIR})
    if(F_LIBS)
      target_link_libraries(${F_NAME}_fuzzer PRIVATE ${F_LIBS})
    endif()
    target_compile_options(${F_NAME}_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${F_NAME}_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    if(NOT TARGET fuzzers)
      add_custom_target(fuzzers)
    endif()
    add_dependencies(fuzzers ${F_NAME}_fuzzer)
    if(NOT F_MAX_LEN)
      set(F_MAX_LEN 4096)
    endif()
    set(dict ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${F_NAME}.dict)
    if(NOT EXISTS ${dict})
      set(dict "")
    endif()
    add_test(NAME ${F_NAME}_fuzz
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz-run $<TARGET_FILE:${F_NAME}_fuzzer>
        ${corpus_dir} ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_fuzz ${PEMU_FUZZ_SECONDS}
        ${F_MAX_LEN} ${dict})
    file(GENERATE OUTPUT ${PEMU_FUZZ_TARGET_LIST}/${F_NAME}
      CONTENT "$<TARGET_FILE:${F_NAME}_fuzzer>\n${corpus_dir}\n${F_MAX_LEN}\n${dict}\n")
    math(EXPR limit "${PEMU_FUZZ_SECONDS} + 300")
    set_tests_properties(${F_NAME}_fuzz PROPERTIES LABELS fuzz TIMEOUT ${limit})
  endif()
endfunction()
