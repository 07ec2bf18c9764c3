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
