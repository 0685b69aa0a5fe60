# libjpeg-turbo as the static library `jpeg_static`. The cross build compiles
# Debian's source package (unpacked by scripts/setup.sh into build-deps/src)
# with the same toolchain and its SIMD code; a native Windows build (MSYS2)
# takes the distribution's package through pkg-config.
if(CMAKE_CROSSCOMPILING)
    include(ExternalProject)
    set(TESSALINE_JPEG_SOURCE ${PROJECT_SOURCE_DIR}/build-deps/src/libjpeg-turbo)
    if(NOT EXISTS ${TESSALINE_JPEG_SOURCE}/CMakeLists.txt)
        message(FATAL_ERROR "libjpeg-turbo's source is not in ${TESSALINE_JPEG_SOURCE}: "
                            "run scripts/setup.sh")
    endif()
    set(jpeg_prefix ${CMAKE_BINARY_DIR}/deps/libjpeg-turbo)
    set(jpeg_library ${jpeg_prefix}/lib/libjpeg.a)
    ExternalProject_Add(libjpeg-turbo
        SOURCE_DIR ${TESSALINE_JPEG_SOURCE}
        BINARY_DIR ${CMAKE_BINARY_DIR}/deps/libjpeg-turbo-build
        INSTALL_DIR ${jpeg_prefix}
        CMAKE_ARGS
            -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
            -DCMAKE_BUILD_TYPE=Release
            # Its Windows default is a c:/ path, which CMake rejects on Linux.
            -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
            -DENABLE_SHARED=OFF
            -DENABLE_STATIC=ON
            -DWITH_TURBOJPEG=OFF
            -DWITH_JAVA=OFF
            -DREQUIRE_SIMD=ON
        BUILD_BYPRODUCTS ${jpeg_library}
        # The source folder is shared; nothing is written into it.
        UPDATE_COMMAND ""
        PATCH_COMMAND ""
    )
    file(MAKE_DIRECTORY ${jpeg_prefix}/include)
    add_library(jpeg_static STATIC IMPORTED GLOBAL)
    set_target_properties(jpeg_static PROPERTIES
        IMPORTED_LOCATION ${jpeg_library}
        INTERFACE_INCLUDE_DIRECTORIES ${jpeg_prefix}/include)
    add_dependencies(jpeg_static libjpeg-turbo)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(LIBJPEG REQUIRED libjpeg)
    add_library(jpeg_static INTERFACE IMPORTED GLOBAL)
    # The distribution's static library, so that no DLL goes beside the plug-in.
    target_include_directories(jpeg_static INTERFACE ${LIBJPEG_STATIC_INCLUDE_DIRS})
    target_link_directories(jpeg_static INTERFACE ${LIBJPEG_STATIC_LIBRARY_DIRS})
    target_link_libraries(jpeg_static INTERFACE -l:libjpeg.a)
endif()
