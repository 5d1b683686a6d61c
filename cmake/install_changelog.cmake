# Installs the changelog, signed by the package's maintainer: VK_PACKAGE_MAINTAINER in the
# environment of the install (or of cpack, which installs), otherwise the one the tree
# was configured with. Run by the install script, which sets before it VK_CHANGELOG (the
# source), VK_CHANGELOG_WORK (a path in the build tree), VK_GZIP (empty without gzip),
# VK_CONFIGURED_MAINTAINER and VK_DOC_DESTINATION (relative to the prefix).
set(maintainer "${VK_CONFIGURED_MAINTAINER}")
if(DEFINED ENV{VK_PACKAGE_MAINTAINER} AND NOT "$ENV{VK_PACKAGE_MAINTAINER}" STREQUAL "")
  set(maintainer "$ENV{VK_PACKAGE_MAINTAINER}")
endif()
file(READ "${VK_CHANGELOG}" text)
string(REPLACE "@MAINTAINER@" "${maintainer}" text "${text}")
file(WRITE "${VK_CHANGELOG_WORK}" "${text}")
set(installed "${VK_CHANGELOG_WORK}")
if(VK_GZIP)
  set(GZIP "${VK_GZIP}")
  set(SOURCE "${VK_CHANGELOG_WORK}")
  set(OUTPUT "${VK_CHANGELOG_WORK}.gz")
  include("${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake")
  set(installed "${OUTPUT}")
endif()
file(INSTALL "${installed}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${VK_DOC_DESTINATION}"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
