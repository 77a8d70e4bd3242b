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

# The fuzz target of whole connections to the local web server: its own
# connection loop over a socket pair, answers checked byte for byte.
pemu_add_fuzz_target(NAME web_server TEST media_web_server_corpus CORPUS fuzz/corpus_web_server
  MAX_LEN 24576 LIBS pemu_platform SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/web_server_fuzzer.cpp
  PRODUCT_LIBS harnwick_server harnwick_files
  PARSERS
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/media/harnwick/ByteRange.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/media/harnwick/FileTable.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/media/harnwick/HttpFileServer.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/media/harnwick/HttpRequestHead.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/media/harnwick/PeerFilter.cpp)

# The fuzz target of the screen-stream helper's server with several players
# on socket pairs: requests, answers, slots and queues.
pemu_add_fuzz_target(NAME mmsh_server TEST media_mmsh_server_corpus CORPUS fuzz/corpus_mmsh_server
  MAX_LEN 16384 SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mmsh_server_fuzzer.cpp
  PRODUCT_LIBS k7rm_stream
  PARSERS
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/media/k7rm/MmshRequest.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/media/k7rm/MmshServer.cpp)
