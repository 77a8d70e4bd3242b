# The fuzz target of the command and image connections: a CmdClient with its
# threads on a socket pair, fed what a receiver sends, and the image
# connection's acknowledgements over bytes in memory. Every build replays the
# committed corpus as a test; scripts/fuzz fuzzes it.
set(vrp ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRPClient)
pemu_add_fuzz_target(NAME command_channel TEST vrpclient_command_channel_corpus
  LIBS pemu_platform Boost::thread Boost::system Boost::chrono Threads::Threads
  SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/command_channel_fuzzer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_stream_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/receiver_end.cpp
  PRODUCT_LIBS vrxclient
  PARSERS
  ${vrp}/ByteSource.cpp
  ${vrp}/CmdClient.cpp
  ${vrp}/CmdClientCaps.cpp
  ${vrp}/CmdClientEvents.cpp
  ${vrp}/CmdClientMedia.cpp
  ${vrp}/CmdClientRequests.cpp
  ${vrp}/CommandFraming.cpp
  ${vrp}/CommandReader.cpp
  ${vrp}/CommandWriter.cpp
  ${vrp}/DevAnnounce.cpp
  ${vrp}/ErrorCodeTable.cpp
  ${vrp}/EventDispatcher.cpp
  ${vrp}/FrameReader.cpp
  ${vrp}/Logger.cpp
  ${vrp}/LogTally.cpp
  ${vrp}/PortConnector.cpp
  ${vrp}/PreBufferWait.cpp
  ${vrp}/ProtocolBase.cpp
  ${vrp}/QKErrorHandler.cpp
  ${vrp}/SocketIo.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/imagechannel/IBAckFraming.cpp)
