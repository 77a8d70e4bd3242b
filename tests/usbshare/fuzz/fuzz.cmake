# The fuzz target of what a receiver sends (command stream, import reply,
# USB/IP traffic). Every build replays the committed corpus as a test; a
# clang build (scripts/fuzz) also links it with libFuzzer and fuzzes for a
# bounded time.
pemu_add_fuzz_target(NAME porvane_wire TEST usbshare_porvane_wire_corpus LIBS pemu_platform SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/porvane_wire_fuzzer.cpp
  PRODUCT_LIBS porvane_internal
  PARSERS
  ${PROJECT_SOURCE_DIR}/usbshare/UsbDeviceRecord.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/UsbIpHeader.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/UsbIpImport.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/UsbIpMessageRules.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/UsbIpRequestTracker.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/UsbReportFilter.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/VbusControl.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/ZampFraming.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/ZampFrameReader.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/ZampHeader.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/ZampLog.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/ZampMessageParser.cpp)

# The fuzz target of what the virtual USB bus gives the library (its status
# files, the kernel's requests) and of the replies on their way to it.
pemu_add_fuzz_target(NAME porvane_vhci TEST usbshare_porvane_vhci_corpus CORPUS fuzz/corpus_vhci
  SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/vhci_fuzzer.cpp
  PRODUCT_LIBS porvane_internal
  PARSERS
  ${PROJECT_SOURCE_DIR}/usbshare/UsbIpHeader.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/VhciStatus.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/VhciTranslate.cpp)

# The fuzz target of the threads that carry a device's traffic: the relay
# between the bus and the receiver, and the pump between vhci-hcd's stream
# and the relay, each over socket pairs with its input cut where the fuzzer
# says.
pemu_add_fuzz_target(NAME porvane_relay TEST usbshare_porvane_relay_corpus CORPUS fuzz/corpus_relay
  LIBS pemu_platform Boost::thread Boost::system Threads::Threads
  SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/relay_fuzzer.cpp
  PRODUCT_LIBS porvane_internal
  PARSERS
  ${PROJECT_SOURCE_DIR}/usbshare/UsbDeviceRecord.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/UsbIpConnection.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/UsbIpHeader.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/UsbIpMessageRules.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/UsbIpRelay.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/UsbIpRequestTracker.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/UsbReportFilter.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/VhciStreamPump.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/VhciTranslate.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/ZAMPDevice.cpp
  ${PROJECT_SOURCE_DIR}/usbshare/ZampLog.cpp)
