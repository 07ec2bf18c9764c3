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

  * First release: lunora converts Belarusian text between Cyrillic, lacinka
    and an ASCII transliteration (cyr2lat, lat2cyr, cyr2tra, lat2tra), by
    the basic rules or the standard lacinka rules (--standard, with
    --no-softness and --classical).
  * Reads files or standard input in UTF-8, UTF-16, UTF-32 or any encoding
    ICU knows, and writes any of them (-f, -t); a bad input is an error
    that names its line and byte, with a hint at the encoding it looks like.
  * Converts on every CPU, a file read in pieces by each thread, in memory
    that does not grow with the input or with the length of a line.
  * Writes an output file (-o) or converts files in place (-i) through a
    temporary file that replaces the original only when all converted.

 -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}
")

# The machine-readable format (copyright-format 1.0), the licence's text
# as the LICENSE file has it: Debian calls the MIT licence Expat.
file(READ "${CPACK_LUNORA_LICENSE}" license)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" license "${license}")
string(REGEX REPLACE "\n+$" "" license "${license}")
string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
string(REGEX REPLACE "\n" "\n " license "${license}")
file(WRITE "${doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Lunora
Comment: The licence is the LICENSE file at the root of Lunora's sources.

Files: *
Copyright: 2026 the Lunora authors
License: Expat
 ${license}
")

# The README, as users read it beside the package's other documents.
file(COPY "${CPACK_LUNORA_README}" DESTINATION "${doc}")

# Debian's zsh looks for packages' completions in vendor-completions.
set(zsh "${usr}/${CPACK_LUNORA_DATADIR}/zsh")
file(MAKE_DIRECTORY "${zsh}/vendor-completions")
file(RENAME "${zsh}/site-functions/_lunora" "${zsh}/vendor-completions/_lunora")
file(REMOVE_RECURSE "${zsh}/site-functions")
file(CHMOD "${zsh}/vendor-completions" DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# -n: no name or time stamp in the gzip header, so the same input packs the same.
foreach(file "${doc}/changelog" "${doc}/README.md" "${usr}/${CPACK_LUNORA_MANDIR}/man1/lunora.1")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
file(CHMOD "${doc}/changelog.gz" "${doc}/README.md.gz" "${doc}/copyright" "${usr}/${CPACK_LUNORA_MANDIR}/man1/lunora.1.gz"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
