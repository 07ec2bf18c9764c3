# Run by cpack (CPACK_PRE_BUILD_SCRIPTS, set in Deb.cmake) on the installed
# staging tree, before the .deb is made of it: what Debian's policy asks of a
# package beyond what cmake --install puts in.
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(CHMOD "${usr}/share/doc" "${doc}" DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Policy 12.7: a version without a Debian revision is a native package, whose
# changelog is changelog.gz. SOURCE_DATE_EPOCH, when set, fixes the date.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog"
"${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Lunora ${CPACK_PACKAGE_VERSION}, packaged with CPack.

 -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}
")

file(WRITE "${doc}/copyright"
"Lunora: a converter of Belarusian text between Cyrillic, lacinka and ASCII
transliteration.

Copyright 2026 the Lunora project.
")

# -n: no name or time stamp in the gzip header, so the same input packs the same.
foreach(file "${doc}/changelog" "${usr}/${CPACK_LUNORA_MANDIR}/man1/lunora.1")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
file(CHMOD "${doc}/changelog.gz" "${doc}/copyright" "${usr}/${CPACK_LUNORA_MANDIR}/man1/lunora.1.gz"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
