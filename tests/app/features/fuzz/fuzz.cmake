# The fuzz target of the thumbnail chain: a conference reply to the BMP files
# in the cache folder. Every build replays the committed corpus as a test; a
# clang build with PEMU_FUZZ also fuzzes it (scripts/fuzz).
find_package(CURL REQUIRED)
pkg_check_modules(PEMU_THUMBNAIL_FUZZ_DEPS REQUIRED IMPORTED_TARGET cairo libturbojpeg libjpeg)
pemu_add_fuzz_target(NAME thumbnail_chain TEST app_thumbnail_chain_corpus MAX_LEN 65536
  LIBS pemu_platform CURL::libcurl PkgConfig::PEMU_THUMBNAIL_FUZZ_DEPS SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/thumbnail_chain_fuzzer.cpp
  PRODUCT_LIBS pemu_features
  PARSERS
  ${PROJECT_SOURCE_DIR}/app/features/conference_reply.cpp
  ${PROJECT_SOURCE_DIR}/app/features/http_get.cpp
  ${PROJECT_SOURCE_DIR}/app/features/thumbnail_store.cpp
  ${PROJECT_SOURCE_DIR}/app/receiver/ncc_control.cpp
  ${PROJECT_SOURCE_DIR}/platform/draw/bmp_codec.cpp
  ${PROJECT_SOURCE_DIR}/platform/draw/image.cpp
  ${PROJECT_SOURCE_DIR}/platform/draw/jpeg_decoder.cpp
  ${PROJECT_SOURCE_DIR}/platform/draw/jpeg_scaled_decoder.cpp
  ${PROJECT_SOURCE_DIR}/platform/draw/surface.cpp)
