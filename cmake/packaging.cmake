# What `cmake --install` and `cpack -G DEB` deliver beside the two programs and their
# lower-case links (installed by vk_program): the manual pages, French in
# share/man/fr/man1 and English in share/man/man1, each also under the upper-case name
# of its program; in share/doc/varelko-korvidan the licence, the changelog and the
# examples (a sample BBS directory and the weekly routine for cron and systemd); and the
# Debian package's metadata.

set(VK_MAN_SOURCE_DIR ${PROJECT_SOURCE_DIR}/man)
set(VK_MAN_BUILD_DIR ${CMAKE_BINARY_DIR}/man)

set(vk_man_pages varelko korvidan)

# Pages and the changelog are installed compressed, as man reads them and as a Debian
# package must hold them; without gzip they go in as they are.
find_program(VK_GZIP gzip)

# vk_gzip(SOURCE OUTPUT): OUTPUT is made from SOURCE at build time; appended to
# vk_doc_outputs.
set(vk_doc_outputs)
function(vk_gzip source output)
  get_filename_component(directory ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${VK_GZIP} -DSOURCE=${source} -DOUTPUT=${output}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gzip_file.cmake
    DEPENDS ${source} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gzip_file.cmake
    COMMENT "Compressing ${source}"
    VERBATIM)
  set(vk_doc_outputs ${vk_doc_outputs} ${output} PARENT_SCOPE)
endfunction()

# Each program is installed under its upper-case name too, so its page is there under
# that name as well: a link to the lower-case page, beside it.
foreach(language fr en)
  if(language STREQUAL "en")
    set(destination share/man/man1)
  else()
    set(destination share/man/${language}/man1)
  endif()
  foreach(page IN LISTS vk_man_pages)
    string(TOUPPER ${page} upper)
    set(source ${VK_MAN_SOURCE_DIR}/${language}/${page}.1)
    if(VK_GZIP)
      set(suffix .1.gz)
      set(installed ${VK_MAN_BUILD_DIR}/${language}/${page}${suffix})
      vk_gzip(${source} ${installed})
    else()
      set(suffix .1)
      set(installed ${source})
    endif()
    set(link ${VK_MAN_BUILD_DIR}/${language}/${upper}${suffix})
    add_custom_command(OUTPUT ${link}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VK_MAN_BUILD_DIR}/${language}
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${page}${suffix} ${link}
      COMMENT "Linking the manual page ${language}/${upper}${suffix}"
      VERBATIM)
    list(APPEND vk_doc_outputs ${link})
    install(FILES ${installed} ${link} DESTINATION ${destination})
  endforeach()
endforeach()

set(vk_doc_destination share/doc/varelko-korvidan)

# The changelog, in Debian's format; a native package names it changelog.gz. Its latest
# entry must be of the version being built; it is signed at install time (see
# install_changelog.cmake), once the maintainer is known.
set(vk_changelog ${CMAKE_CURRENT_LIST_DIR}/changelog)
file(STRINGS ${vk_changelog} vk_changelog_head LIMIT_COUNT 1)
if(NOT vk_changelog_head MATCHES "^varelko-korvidan \\(([^)]+)\\) ")
  message(FATAL_ERROR "${vk_changelog} does not begin with an entry of varelko-korvidan")
endif()
set(VK_CHANGELOG_VERSION ${CMAKE_MATCH_1})
add_custom_target(vk_documentation ALL DEPENDS ${vk_doc_outputs})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vk_changelog})

# The sample BBS directory and the weekly routine, as they are in the sources.
install(FILES
  ${PROJECT_SOURCE_DIR}/examples/LOGTUK.CNF
  ${PROJECT_SOURCE_DIR}/examples/TUKLOG.51
  ${PROJECT_SOURCE_DIR}/examples/varelko.cron
  ${PROJECT_SOURCE_DIR}/examples/varelko.service
  ${PROJECT_SOURCE_DIR}/examples/varelko.timer
  DESTINATION ${vk_doc_destination}/examples)

# The Debian package: `cpack -G DEB` in the build tree (or with --config pointing at its
# CPackConfig.cmake) gives varelko-korvidan_<version>_<architecture>.deb.
# The maintainer: whoever builds the package, given by VK_PACKAGE_MAINTAINER (this cache
# variable, or the environment variable of that name when the tree is first configured),
# otherwise as Debian's tools take it from DEBFULLNAME and DEBEMAIL; without any of them,
# the developers' shared name on the local machine, which lintian refuses as an address.
# The environment variable VK_PACKAGE_MAINTAINER set when cpack runs replaces it too.
if(DEFINED ENV{VK_PACKAGE_MAINTAINER})
  set(vk_default_maintainer "$ENV{VK_PACKAGE_MAINTAINER}")
elseif(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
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
if(NOT VK_CHANGELOG_VERSION STREQUAL VK_PACKAGE_VERSION)
  message(FATAL_ERROR "The latest entry of ${vk_changelog} is of version ${VK_CHANGELOG_VERSION}, "
                      "the programs make version ${VK_PACKAGE_VERSION}: add an entry for it")
endif()

# The licence, where Debian wants it and in its machine-readable form.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${vk_doc_destination})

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
# The changelog, signed by the maintainer (here, since the maintainer is known only now).
install(CODE "set(VK_CHANGELOG [==[${vk_changelog}]==])
set(VK_CHANGELOG_WORK [==[${CMAKE_BINARY_DIR}/doc/changelog]==])
set(VK_GZIP [==[${VK_GZIP}]==])
set(VK_CONFIGURED_MAINTAINER [==[${VK_PACKAGE_MAINTAINER}]==])
set(VK_DOC_DESTINATION [==[${vk_doc_destination}]==])")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_changelog.cmake)
# Read by cpack itself: the maintainer given in its environment.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_maintainer.cmake)
include(CPack)
