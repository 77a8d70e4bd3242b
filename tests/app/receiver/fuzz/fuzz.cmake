# The NCC reply fuzz target: every build replays the committed corpus as a
# test; a clang build with PEMU_FUZZ also fuzzes it (scripts/fuzz).
pemu_add_fuzz_target(NAME ncc_reply TEST app_ncc_reply_corpus SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ncc_reply_fuzzer.cpp
  PRODUCT_LIBS pemu_receiver_info
  PARSERS
  ${PROJECT_SOURCE_DIR}/app/receiver/ncc_control.cpp)
