# The fuzz target of nmcli's terse output as the Wi-Fi pages read it. Every
# build replays the committed corpus as a test; scripts/fuzz fuzzes it.
pemu_add_fuzz_target(NAME nmcli_output TEST platform_nmcli_output_corpus LIBS pemu_platform SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/nmcli_output_fuzzer.cpp
  PRODUCT_LIBS pemu_netinfo
  PARSERS
  ${PROJECT_SOURCE_DIR}/platform/child_output_posix.cpp
  ${PROJECT_SOURCE_DIR}/platform/nm_wifi_join.cpp
  ${PROJECT_SOURCE_DIR}/platform/nm_wifi_provider.cpp)
