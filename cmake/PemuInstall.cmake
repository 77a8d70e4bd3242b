# Where an install puts the programs and their files, and the uninstall that
# takes exactly those away again:
#
#   <prefix>/bin                          pemu, brelvix
#   <prefix>/lib/pemu                     the modules pemu loads by name, the
#                                         Porvane library, the helper programs
#   <prefix>/share/pemu                   the skin (png/, bmp/), the default
#                                         settings file, Log.ini
#   <prefix>/share/locale/<code>/LC_MESSAGES/VRX.mo   the catalogs
#   <prefix>/share/applications/<id>.desktop          the desktop entry
#   <prefix>/share/metainfo/<id>.metainfo.xml         the AppStream data
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/<id>.png  the icon
#
# The program finds them relative to its own folder (platform/program_files.h),
# so the build tree (all in bin/) and an install both run. Test, benchmark and
# fuzz programs and the tests' modules are never installed.
#
# Include this file before the folders (they read the layout), and call
# pemu_add_install_rules() once every target exists.

set(PEMU_INSTALL_LIB_DIR lib/pemu)
set(PEMU_INSTALL_DATA_DIR share/pemu)
set(PEMU_INSTALL_LOCALE_DIR share/locale)
# The reverse-DNS name of the desktop entry, the icon and the AppStream data.
set(PEMU_APP_ID org.pemuproject.Pemu)
# The icon theme's sizes the icon is drawn in.
set(PEMU_ICON_SIZES 16 22 24 32 48 64 128 256)

# What the install puts down, by kind (the targets must exist by then).
set(PEMU_INSTALLED_PROGRAMS pemu brelvix)
set(PEMU_INSTALLED_MODULES Porvane Pexlo Vemrin Harnwick Quillet Sonavel)
set(PEMU_INSTALLED_HELPERS K7RMx64)

function(pemu_add_install_rules)
  set(lib ${PEMU_INSTALL_LIB_DIR})
  set(data ${PEMU_INSTALL_DATA_DIR})
  set(desktop_dir share/applications)
  set(metainfo_dir share/metainfo)
  # Every folder the rules install into, parents first: the install notes
  # which of them it makes, and the uninstall removes those when empty.
  set(dirs bin lib ${lib} share ${data} ${data}/png ${data}/bmp ${PEMU_INSTALL_LOCALE_DIR}
    ${desktop_dir} ${metainfo_dir} share/icons share/icons/hicolor)
  foreach(code ${PEMU_LANGUAGE_CODES})
    list(APPEND dirs ${PEMU_INSTALL_LOCALE_DIR}/${code} ${PEMU_INSTALL_LOCALE_DIR}/${code}/LC_MESSAGES)
  endforeach()
  foreach(size ${PEMU_ICON_SIZES})
    list(APPEND dirs share/icons/hicolor/${size}x${size} share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  # The folders this install makes, noted before anything is put down, beside
  # the manifest: install_directories.txt for the whole install, a file of its
  # own for one component's (CPack's install for the package), so that the
  # package's build never overwrites the record of a real install.
  set(record ${CMAKE_BINARY_DIR}/install_directories)
  install(CODE "
    set(dirs \"\")
    foreach(d ${dirs})
      list(APPEND dirs \"\${CMAKE_INSTALL_PREFIX}/\${d}\")
    endforeach()
    set(record \"${record}.txt\")
    if(CMAKE_INSTALL_COMPONENT)
      set(record \"${record}_\${CMAKE_INSTALL_COMPONENT}.txt\")
    endif()
    include(\"${PROJECT_SOURCE_DIR}/cmake/PemuInstallDirs.cmake\")
    pemu_note_created_dirs(\"\${record}\" \"\$ENV{DESTDIR}\" \"\${CMAKE_INSTALL_PREFIX}\" \"\${dirs}\")"
    COMPONENT pemu)

  # Programs in bin, pemu finding Porvane in lib/pemu; the helper beside the
  # modules.
  set_target_properties(pemu PROPERTIES INSTALL_RPATH "$ORIGIN/../${lib}")
  install(TARGETS ${PEMU_INSTALLED_PROGRAMS} RUNTIME DESTINATION bin COMPONENT pemu)
  install(TARGETS ${PEMU_INSTALLED_MODULES} LIBRARY DESTINATION ${lib} COMPONENT pemu)
  install(TARGETS ${PEMU_INSTALLED_HELPERS} RUNTIME DESTINATION ${lib} COMPONENT pemu)

  # The skin and the two configuration files the build keeps beside the
  # program.
  install(DIRECTORY ${PEMU_SKIN_DIR}/png ${PEMU_SKIN_DIR}/bmp DESTINATION ${data} COMPONENT pemu)
  install(FILES ${PROJECT_SOURCE_DIR}/app/settings/Quorvane_Sender.ini
    ${PROJECT_SOURCE_DIR}/logtool/Log.ini DESTINATION ${data} COMPONENT pemu)

  # The catalogs of the user's languages (not the tests' pseudo-locale).
  foreach(code ${PEMU_LANGUAGE_CODES})
    set(to ${PEMU_INSTALL_LOCALE_DIR}/${code}/LC_MESSAGES)
    install(FILES ${PEMU_SKIN_DIR}/Language/locale/${code}/LC_MESSAGES/VRX.mo DESTINATION ${to}
      COMPONENT pemu)
  endforeach()

  # The icon in the theme's sizes, as pemu_resgen drew it.
  foreach(size ${PEMU_ICON_SIZES})
    set(to share/icons/hicolor/${size}x${size}/apps)
    install(FILES ${PEMU_ICON_DIR}/hicolor/${size}x${size}/apps/${PEMU_APP_ID}.png DESTINATION ${to}
      COMPONENT pemu)
  endforeach()

  # The desktop entry starts the installed program by its full path: it is
  # written when the prefix is known, at install time.
  set(entry_in ${PROJECT_SOURCE_DIR}/app/desktop/pemu.desktop.in)
  set(entry ${CMAKE_BINARY_DIR}/install-files/${PEMU_APP_ID}.desktop)
  install(CODE "
    file(READ \"${entry_in}\" text)
    string(REPLACE \"@PEMU_BIN_DIR@\" \"\${CMAKE_INSTALL_PREFIX}/bin\" text \"\${text}\")
    string(REPLACE \"@PEMU_APP_ID@\" \"${PEMU_APP_ID}\" text \"\${text}\")
    file(WRITE \"${entry}\" \"\${text}\")" COMPONENT pemu)
  install(FILES ${entry} DESTINATION ${desktop_dir} COMPONENT pemu)
  configure_file(${PROJECT_SOURCE_DIR}/app/desktop/pemu.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/install-files/${PEMU_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/install-files/${PEMU_APP_ID}.metainfo.xml
    DESTINATION ${metainfo_dir} COMPONENT pemu)

  # What the install needs built: `cmake --build <dir> --target installed`;
  # the programs (scripts/run's build) and everything are enough too.
  add_custom_target(installed)
  add_dependencies(installed ${PEMU_INSTALLED_PROGRAMS} ${PEMU_INSTALLED_MODULES}
    ${PEMU_INSTALLED_HELPERS} pemu_skin pemu_icons)
  if(TARGET programs)
    add_dependencies(programs installed)
  endif()

  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -DDIRECTORIES=${record}.txt -P ${PROJECT_SOURCE_DIR}/cmake/PemuUninstall.cmake
    COMMENT "Removing what the last install put down"
    VERBATIM)
endfunction()
