# What `cmake --install` and `cpack -G DEB` deliver beside the two programs and their
# lower-case links (installed by vk_program): the manual pages, French in
# share/man/fr/man1 and English in share/man/man1, the licence, and the Debian package's
# metadata.

set(VK_MAN_SOURCE_DIR ${PROJECT_SOURCE_DIR}/man)
set(VK_MAN_BUILD_DIR ${CMAKE_BINARY_DIR}/man)

set(vk_man_pages varelko korvidan)

# Pages are installed compressed, as man reads them and as a Debian package must hold
# them; without gzip they go in as they are.
find_program(VK_GZIP gzip)

set(vk_man_outputs)
foreach(language fr en)
  if(language STREQUAL "en")
    set(destination share/man/man1)
  else()
    set(destination share/man/${language}/man1)
  endif()
  foreach(page IN LISTS vk_man_pages)
    set(source ${VK_MAN_SOURCE_DIR}/${language}/${page}.1)
    if(VK_GZIP)
      set(output ${VK_MAN_BUILD_DIR}/${language}/${page}.1.gz)
      add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${VK_MAN_BUILD_DIR}/${language}
        COMMAND ${CMAKE_COMMAND} -DGZIP=${VK_GZIP} -DSOURCE=${source} -DOUTPUT=${output}
                -P ${CMAKE_CURRENT_LIST_DIR}/compress_man_page.cmake
        DEPENDS ${source} ${CMAKE_CURRENT_LIST_DIR}/compress_man_page.cmake
        COMMENT "Compressing the manual page ${language}/${page}.1"
        VERBATIM)
      list(APPEND vk_man_outputs ${output})
      install(FILES ${output} DESTINATION ${destination})
    else()
      install(FILES ${source} DESTINATION ${destination})
    endif()
  endforeach()
endforeach()
add_custom_target(vk_man_pages ALL DEPENDS ${vk_man_outputs})

# The Debian package: `cpack -G DEB` in the build tree (or with --config pointing at its
# CPackConfig.cmake) gives varelko-korvidan_<version>_<architecture>.deb.
# The maintainer: whoever builds the package, as Debian's tools take it from DEBFULLNAME
# and DEBEMAIL; without them, the developers' shared name on the local machine.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(vk_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(vk_default_maintainer "VARELKO and KORVIDAN developers <varelko-korvidan@localhost>")
endif()
set(VK_PACKAGE_MAINTAINER "${vk_default_maintainer}"
    CACHE STRING "Maintainer field of the Debian package: a name and an e-mail address")

# The package's version is made of the two programs' own, as their --version prints
# them: VARELKO's, a plus sign, KORVIDAN's (2.06+1.2). Each program's version lives in
# its messages header, read here so that the two can never differ.
function(vk_program_version header program result)
  file(STRINGS ${header} line REGEX "version = \"${program} [^\\\"]+\\\\n\"")
  string(REGEX REPLACE ".*\"${program} ([^\\\"]+)\\\\n\".*" "\\1" version "${line}")
  if(version STREQUAL "" OR version STREQUAL line)
    message(FATAL_ERROR "No version line of ${program} in ${header}")
  endif()
  set(${result} ${version} PARENT_SCOPE)
endfunction()
vk_program_version(${PROJECT_SOURCE_DIR}/varelko/run/messages.h VARELKO vk_varelko_version)
vk_program_version(${PROJECT_SOURCE_DIR}/korvidan/messages.h KORVIDAN vk_korvidan_version)
set(VK_PACKAGE_VERSION "${vk_varelko_version}+${vk_korvidan_version}")

# The licence, where Debian wants it and in its machine-readable form.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION share/doc/varelko-korvidan)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varelko-korvidan)
set(CPACK_PACKAGE_VERSION ${VK_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT ${VK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "logbook statistics and user-file cleaning for a TUK packet-radio BBS")
# One line per line of the control file: CPack indents them and turns the empty lines
# into the " ." that separates paragraphs. No double quotes: CPack's configuration
# file would split the text at them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Two command-line tools for the SYSOP of a French-language TUK packet-radio
BBS, run in the BBS's working directory. VARELKO reads LOGTUK.CNF and the
week's log TUKLOG.nn and writes the logbook, the Livre de Bord: LOG.@,
LOG.A, ... (one report per radio port) and LOG.T (all ports), with the
connections per day and hour, connection times, messages, forwarding per
neighbouring BBS and the functions each user called. KORVIDAN cleans the
user file INF.SYS: it rejects malformed, duplicate and long-unused call
signs, orders the rest and, when the operator agrees, writes them to INF.NEW.

Deux outils en ligne de commande pour le SYSOP d'un BBS packet-radio TUK de
langue française. VARELKO lit LOGTUK.CNF et le journal de la semaine
TUKLOG.nn et écrit le Livre de Bord : LOG.@, LOG.A, ... (un rapport par port)
et LOG.T (tous les ports). KORVIDAN nettoie le fichier des utilisateurs
INF.SYS et écrit les fiches gardées, triées par indicatif, dans INF.NEW.
]=])
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
