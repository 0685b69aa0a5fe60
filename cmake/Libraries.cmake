# SQLite and zlib, linked into the program. The cross build makes SQLite's one-file
# form from Debian's source package (scripts/setup.sh fetches it into build-deps/src)
# and takes zlib from Debian's libz-mingw-w64-dev; a native MSYS2 build takes both
# from that distribution's packages. Included before the project's warning options,
# which are not SQLite's.

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

if(CMAKE_CROSSCOMPILING)
    set(TESSALINE_SQLITE_SOURCE ${PROJECT_SOURCE_DIR}/build-deps/src/sqlite3 CACHE PATH
        "Debian's source tree of SQLite")
    if(NOT EXISTS ${TESSALINE_SQLITE_SOURCE}/configure)
        message(FATAL_ERROR "No SQLite source in ${TESSALINE_SQLITE_SOURCE}: run scripts/setup.sh")
    endif()
    set(sqlite_out ${CMAKE_BINARY_DIR}/sqlite3)
    add_custom_command(OUTPUT ${sqlite_out}/sqlite3.c ${sqlite_out}/sqlite3.h
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/sqlite-amalgamation.sh ${TESSALINE_SQLITE_SOURCE} ${sqlite_out}
        DEPENDS ${TESSALINE_SQLITE_SOURCE}/.debian-version ${PROJECT_SOURCE_DIR}/scripts/sqlite-amalgamation.sh
        COMMENT "Making SQLite's sqlite3.c with its own build"
        VERBATIM)
    add_library(sqlite3 STATIC ${sqlite_out}/sqlite3.c)
    target_include_directories(sqlite3 SYSTEM PUBLIC ${sqlite_out})
    # Connections on two threads, which share no count of memory; no extensions loaded from files.
    target_compile_definitions(sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
        SQLITE_DQS=0 SQLITE_DEFAULT_WAL_SYNCHRONOUS=1 SQLITE_WIN32_NO_ANSI
        SQLITE_DEFAULT_MEMSTATUS=0)
    target_compile_options(sqlite3 PRIVATE -w)
else()
    find_package(SQLite3 REQUIRED)
    add_library(sqlite3 INTERFACE)
    target_link_libraries(sqlite3 INTERFACE SQLite::SQLite3)
endif()
