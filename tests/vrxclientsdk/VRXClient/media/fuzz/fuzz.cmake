# The fuzz target of the requests that the local web server and the
# screen-stream helper read. Every build replays the committed corpus as a
# test; scripts/fuzz fuzzes it.
pemu_add_fuzz_target(NAME web_requests TEST media_web_requests_corpus SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/web_requests_fuzzer.cpp
  PRODUCT_LIBS harnwick_ranges harnwick_files k7rm_stream
  PARSERS
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/media/harnwick/ByteRange.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/media/harnwick/FileTable.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/media/harnwick/HttpRequestHead.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/media/k7rm/MmshRequest.cpp)
