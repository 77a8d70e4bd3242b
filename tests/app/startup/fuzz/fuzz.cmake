# The fuzz target of the files the program reads: the command file, the
# settings, registry.ini, profile.ini, Log.ini, the skin manifest and the
# update check's version text. Every build replays the committed corpus as a
# test; a clang build with PEMU_FUZZ also fuzzes it (scripts/fuzz).
pemu_add_fuzz_target(NAME text_files TEST app_text_files_corpus LIBS pemu_platform SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/text_files_fuzzer.cpp
  PRODUCT_LIBS pemu_receiver_info pemu_res_tools pemu_settings pemu_startup brelvix_core pemu_ini vrpclient
  PARSERS
  ${PROJECT_SOURCE_DIR}/app/receiver/quick_profile.cpp
  ${PROJECT_SOURCE_DIR}/app/res/resource_text_file.cpp
  ${PROJECT_SOURCE_DIR}/app/res/skin_glyph.cpp
  ${PROJECT_SOURCE_DIR}/app/res/skin_manifest.cpp
  ${PROJECT_SOURCE_DIR}/app/settings/registry_store.cpp
  ${PROJECT_SOURCE_DIR}/app/settings/sender_paths.cpp
  ${PROJECT_SOURCE_DIR}/app/settings/settings_file.cpp
  ${PROJECT_SOURCE_DIR}/app/startup/command_file.cpp
  ${PROJECT_SOURCE_DIR}/logtool/log_config.cpp
  ${PROJECT_SOURCE_DIR}/platform/ini/ini_document.cpp
  ${PROJECT_SOURCE_DIR}/platform/ini/ini_lookup.cpp
  ${PROJECT_SOURCE_DIR}/platform/ini/ini_store.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRPClient/Logger.cpp)
