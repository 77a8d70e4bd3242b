# The fuzz target of the picture decoders as the program calls them: the
# conference thumbnails, picture files and skin images, and the picture-file
# module. Every build replays the committed corpus as a test; scripts/fuzz
# fuzzes it.
pkg_check_modules(PEMU_PICTURES_FUZZ_DEPS REQUIRED IMPORTED_TARGET cairo libpng libturbojpeg libjpeg)
pemu_add_fuzz_target(NAME pictures TEST draw_pictures_corpus MAX_LEN 65536
  LIBS pemu_platform PkgConfig::PEMU_PICTURES_FUZZ_DEPS ${YUV_LIBRARY} SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pictures_fuzzer.cpp
  PRODUCT_LIBS pemu_draw quillet_objects
  PARSERS
  ${PROJECT_SOURCE_DIR}/platform/draw/bmp_codec.cpp
  ${PROJECT_SOURCE_DIR}/platform/draw/image.cpp
  ${PROJECT_SOURCE_DIR}/platform/draw/image_decoder.cpp
  ${PROJECT_SOURCE_DIR}/platform/draw/jpeg_decoder.cpp
  ${PROJECT_SOURCE_DIR}/platform/draw/jpeg_scaled_decoder.cpp
  ${PROJECT_SOURCE_DIR}/platform/draw/png_codec.cpp
  ${PROJECT_SOURCE_DIR}/platform/draw/surface.cpp
  ${PROJECT_SOURCE_DIR}/vrxclientsdk/VRXClient/capture/quillet/Quillet.cpp)
