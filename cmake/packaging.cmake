# Packages through CPack (run cpack in a build folder): on Linux a Debian package, on Windows a
# zip of the two programs. Both carry the MIT licence of LICENSE.
set(VEMLO_PACKAGE_CONTACT "the Vemlo developers <vemlo@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME vemlo)
set(CPACK_PACKAGE_VENDOR "the Vemlo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "format C and x86 assembly sources in place, keeping numbered backups")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(bits 32)
  else()
    set(bits 64)
  endif()
  # Text files for Windows users, with the line ends Windows writes.
  configure_file(packaging/README.txt.in packaging/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE packaging/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME vemlo-${PROJECT_VERSION}-win${bits})
else()
  # The licence as the Debian copyright file gives it: each line indented by one blank, and an
  # empty line written as " .".
  file(READ LICENSE license_text)
  string(FIND "${license_text}" "Permission is hereby granted" start)
  string(SUBSTRING "${license_text}" ${start} -1 license_text)
  string(STRIP "${license_text}" license_text)
  string(REPLACE "\n" "\n " license_text " ${license_text}")
  string(REPLACE "\n \n" "\n .\n" license_text "${license_text}")
  configure_file(packaging/copyright.in packaging/copyright @ONLY)
  configure_file(packaging/changelog.in packaging/changelog @ONLY)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEMLO_PACKAGE_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS indent)
  # The completions it installs are loaded by bash-completion.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGE_DESCRIPTION
      "vemlo reformats one source file in place: before anything touches the file it
saves a copy under the first free numbered backup name, then formats a C file
with GNU indent in a fixed house style and an x86 assembly file with sasm,
the assembly formatter that comes with it.")
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian.cmake)
  set(CPACK_VEMLO_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog)
endif()

include(CPack)
