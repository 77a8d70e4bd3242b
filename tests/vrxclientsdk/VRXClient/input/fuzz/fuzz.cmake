# The fuzz target of the receiver's input records replayed on the PC. Every
# build replays the committed corpus as a test; scripts/fuzz fuzzes it.
pemu_add_fuzz_target(NAME input_records TEST input_records_corpus SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/input_records_fuzzer.cpp
  PRODUCT_LIBS vrxclient
  PARSERS
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/AbsolutePointerTracker.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/input/InputReplay.cpp)
