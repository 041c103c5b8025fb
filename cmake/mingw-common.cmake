# The -posix compilers: GoogleTest needs std::mutex, which the win32 thread
# model of MinGW-w64 does not provide.
set(CMAKE_C_COMPILER ${VANTREL_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTREL_TRIPLE}-g++-posix)
# LLVM's windres keeps a control class given as a string in CONTROL as
# written (GNU windres stores it in capitals) and keeps the size of an ICON
# control (GNU windres drops it).
set(CMAKE_RC_COMPILER llvm-windres-14)
set(CMAKE_RC_FLAGS_INIT "--target=${VANTREL_RC_TARGET} --include-dir=/usr/${VANTREL_TRIPLE}/include")
set(CMAKE_FIND_ROOT_PATH /usr/${VANTREL_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
