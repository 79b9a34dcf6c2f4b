# What QX changes in CMake's description of Linux, read through CMAKE_USER_MAKE_RULES_OVERRIDE of qx.cmake.

# qxld makes static executables only, so a SHARED library, or BUILD_SHARED_LIBS, gives a static one, with CMake's
# warning.
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
