# Read by cpack when it makes the package: VK_PACKAGE_MAINTAINER in cpack's environment
# names the maintainer, in place of the one the tree was configured with.
if(DEFINED ENV{VK_PACKAGE_MAINTAINER} AND NOT "$ENV{VK_PACKAGE_MAINTAINER}" STREQUAL "")
  set(CPACK_PACKAGE_CONTACT "$ENV{VK_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "$ENV{VK_PACKAGE_MAINTAINER}")
endif()
