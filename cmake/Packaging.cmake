# Lunora-<version>-win32.zip: the tray program at the top, the command line
# in cli/ (Windows file names ignore case, so Lunora.exe and lunora.exe cannot
# share a folder) and the read-me. Built with the rest, at the top of the
# build tree.
if(NOT TARGET Lunora OR NOT TARGET lunora)
  message(STATUS "Packaging: Lunora.exe or lunora.exe is not built, no zip")
  return()
endif()

set(LUNORA_ZIP ${CMAKE_BINARY_DIR}/Lunora-${PROJECT_VERSION}-win32.zip)
set(stage ${CMAKE_BINARY_DIR}/package)
# Notepad before Windows 10 shows LF-only text as one line.
configure_file(${PROJECT_SOURCE_DIR}/resources/README-win32.txt ${stage}/README.txt @ONLY NEWLINE_STYLE CRLF)

# The programs go in without their symbols: less than half the size.
add_custom_command(
  OUTPUT ${LUNORA_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/cli
  COMMAND ${CMAKE_STRIP} -o ${stage}/Lunora.exe $<TARGET_FILE:Lunora>
  COMMAND ${CMAKE_STRIP} -o ${stage}/cli/lunora.exe $<TARGET_FILE:lunora>
  COMMAND ${CMAKE_COMMAND} -E rm -f ${LUNORA_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${LUNORA_ZIP} --format=zip Lunora.exe cli/lunora.exe README.txt
  WORKING_DIRECTORY ${stage}
  DEPENDS Lunora lunora ${stage}/README.txt
  COMMENT "Packing ${LUNORA_ZIP}"
  VERBATIM)
add_custom_target(package_zip ALL DEPENDS ${LUNORA_ZIP})

# Lunora-<version>-setup.exe beside the zip: the same tray program, its
# read-me and the licence, installed for the current user (installer/).
find_program(LUNORA_MAKENSIS makensis)
if(NOT LUNORA_MAKENSIS)
  message(WARNING "Packaging: makensis not found (Debian package nsis), no setup program")
  return()
endif()
set(LUNORA_SETUP ${CMAKE_BINARY_DIR}/Lunora-${PROJECT_VERSION}-setup.exe)
# The zip's stripped program and read-me, with the licence beside them.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${stage}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
set(nsis ${PROJECT_SOURCE_DIR}/installer)
add_custom_command(
  OUTPUT ${LUNORA_SETUP}
  COMMAND ${LUNORA_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION} -DROOT=${PROJECT_SOURCE_DIR}
          -DSTAGE=${stage} -DOUTFILE=${LUNORA_SETUP} ${nsis}/Lunora.nsi
  DEPENDS ${LUNORA_ZIP} ${nsis}/Lunora.nsi ${nsis}/Strings.nsh ${stage}/LICENSE.txt
          ${PROJECT_SOURCE_DIR}/resources/resource.h ${PROJECT_SOURCE_DIR}/tray/TrayApp.h
          ${PROJECT_SOURCE_DIR}/resources/main.ico
  COMMENT "Making ${LUNORA_SETUP}"
  VERBATIM)
add_custom_target(package_setup ALL DEPENDS ${LUNORA_SETUP})
