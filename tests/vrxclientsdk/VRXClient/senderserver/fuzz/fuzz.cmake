# The fuzz target of the discovery records in both directions: a receiver's
# record, the sender server's query and its announce reply. Every build
# replays the committed corpus as a test; scripts/fuzz fuzzes it.
pemu_add_fuzz_target(NAME discovery_records TEST discovery_records_corpus SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/discovery_records_fuzzer.cpp
  PRODUCT_LIBS vrxclient pemu_receiver_info
  PARSERS
  ${PROJECT_SOURCE_DIR}/app/receiver/feature_flags.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRPClient/DevAnnounce.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/senderserver/SenderAnnounce.cpp)
