# The -posix compilers: GoogleTest needs std::mutex, which the win32 thread
# model of MinGW-w64 does not provide.
set(CMAKE_C_COMPILER ${VANTREL_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTREL_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTREL_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VANTREL_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
