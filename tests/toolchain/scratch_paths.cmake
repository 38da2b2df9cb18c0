# SPDX-FileCopyrightText: The libyxptz authors
#
# SPDX-License-Identifier: MIT

# Fails when the cache of BUILD_DIR or the run path of one of FILES ("|"
# between them) names a folder under CMakeFiles/: the scratch projects of
# try_compile, which the toolchain file is read in too.
#
# Variables: BUILD_DIR, FILES.
file(STRINGS ${BUILD_DIR}/CMakeCache.txt scratch REGEX "/CMakeFiles/(_CMake|CMakeScratch)")
if(scratch)
  message(FATAL_ERROR "the cache names scratch folders:\n${scratch}")
endif()
string(REPLACE "|" ";" FILES "${FILES}")
foreach(file ${FILES})
  file(READ_ELF ${file} RUNPATH runpath RPATH rpath)
  if("${runpath}${rpath}" MATCHES "/CMakeFiles/")
    message(FATAL_ERROR "${file} has a run path into CMakeFiles/: ${runpath}${rpath}")
  endif()
endforeach()
