# The fuzz target of the command and image connections: the frame reader,
# the payload readers and the payload parsers over bytes in memory. Every
# build replays the committed corpus as a test; scripts/fuzz fuzzes it.
pemu_add_fuzz_target(NAME command_channel TEST vrpclient_command_channel_corpus
  LIBS pemu_platform SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/command_channel_fuzzer.cpp
  PRODUCT_LIBS vrxclient
  PARSERS
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRPClient/ByteSource.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRPClient/CommandFraming.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRPClient/CommandFrameReader.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRPClient/CommandReader.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRPClient/FrameReader.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRPClient/Logger.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/imagechannel/IBAckFraming.cpp)
