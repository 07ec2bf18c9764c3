# lunora_<version>_amd64.deb: the command line with its manual page and shell
# completions, as Debian's policy and lintian want them. Built by
#   cmake --preset cli && cmake --build --preset cli --target package
# into build/cli/.
if(NOT TARGET lunora)
  return()
endif()
include(GNUInstallDirs)

set(LUNORA_DEB_MAINTAINER "Lunora maintainers <maintainers@users.noreply.c-seed-883fb495.example>"
    CACHE STRING "Maintainer field of the Debian package: a name and an address")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lunora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${LUNORA_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUNORA_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert Belarusian text between Cyrillic, lacinka and ASCII")
# Lines after the first are the extended description; a lone "." is an empty line.
set(CPACK_PACKAGE_DESCRIPTION [[
lunora converts Belarusian text between the Cyrillic alphabet (kirylica),
the Belarusian Latin alphabet (lacinka) and a plain ASCII transliteration,
by the basic rules or the standard lacinka rules, with classical Cyrillic
as an option.
.
It reads files or standard input in UTF-8, UTF-16 or any encoding ICU
knows (cp1251, koi8-r, ...), converts as the text arrives on every CPU,
and can convert files in place.]])
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # lunora_1.0.0_amd64.deb
# libc, libstdc++ and the libicu of the build machine, with their versions.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Debian wants the manual page compressed and a copyright file and changelog
# in /usr/share/doc/lunora; cmake --install keeps the page as it is, so these
# are made in the package's staging tree only.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebStage.cmake)
set(CPACK_LUNORA_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_LUNORA_DATADIR ${CMAKE_INSTALL_DATADIR})
set(CPACK_LUNORA_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_LUNORA_README ${PROJECT_SOURCE_DIR}/README.md)

include(CPack)
